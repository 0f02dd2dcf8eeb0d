-- What the CT-e's text reads of the CT-e itself that the host keeps per document: the DACTE's
-- orientation (1 portrait, 2 landscape), the emission process (0 the carrier's own program) and
-- its version, the modal ('01' road), whether the receiver picks the cargo up (0 yes, 1 no), the
-- amount to receive when it is not the service's total, and which party issued the previous
-- documents (roles as for the taker: 0 sender, 1 dispatcher, 2 receiver, 3 recipient, 4 other
-- taker; none: the party whose CNPJ the document's key carries).
-- A trip order names that party and the previous documents' keys for its CT-e.
ALTER TABLE KEVRA_FIS.CTE ADD (TIPO_IMPRESSAO NUMBER(1) DEFAULT 1 NOT NULL);
ALTER TABLE KEVRA_FIS.CTE ADD (PROCESSO_EMISSAO NUMBER(1) DEFAULT 0 NOT NULL);
ALTER TABLE KEVRA_FIS.CTE ADD (PROCESSO_EMISSAO_VERSAO VARCHAR2(20) DEFAULT 'KEVRA 1.0' NOT NULL);
ALTER TABLE KEVRA_FIS.CTE ADD (MODAL VARCHAR2(2) DEFAULT '01' NOT NULL);
ALTER TABLE KEVRA_FIS.CTE ADD (RETIRA NUMBER(1) DEFAULT 1 NOT NULL);
ALTER TABLE KEVRA_FIS.CTE ADD (EMISSOR_DOC_ANTERIOR_PAPEL NUMBER(1));
ALTER TABLE KEVRA_FIS.CTE ADD (VALOR_PRESTACAO_SERVICO_RECEBER NUMBER(15,2));
ALTER TABLE KEVRA_FIS.CTE_VIAGEM_PEDIDO ADD (EMISSOR_DOC_ANTERIOR_PAPEL NUMBER(1));

CREATE SEQUENCE KEVRA_FIS.SQ_VIAGEM_PEDIDO_DOCANTERIOR START WITH 1 INCREMENT BY 1;
CREATE TABLE KEVRA_FIS.VIAGEM_PEDIDO_DOCANTERIOR (
    ID_VIAGEM_PEDIDO_DOCANTERIOR  NUMBER(15) NOT NULL,
    ID_CTE_VIAGEM_PEDIDO          NUMBER(15) NOT NULL,
    CHAVE_ACESSO                  VARCHAR2(44) NOT NULL,
    CONSTRAINT PK_VIAGEM_PEDIDO_DOCANTERIOR PRIMARY KEY (ID_VIAGEM_PEDIDO_DOCANTERIOR),
    CONSTRAINT FK_VIAGEM_PEDIDO_DOCANT_PEDIDO FOREIGN KEY (ID_CTE_VIAGEM_PEDIDO) REFERENCES KEVRA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO) ON DELETE CASCADE
);

-- A CT-e's vehicle as it ran: the carrier's own ('P') or another owner's ('T'), whose owner the
-- CT-e then names.
ALTER TABLE KEVRA_FIS.CTE_VEICULO ADD (TIPO_PROPRIEDADE_VEICULO VARCHAR2(1) DEFAULT 'P' NOT NULL);

-- A CT-e's driver as a staff record of the host (the drivers of other owners too), with the
-- identity papers, driving licence and its expiry and the social-security number the freight
-- letter prints.
ALTER TABLE KEVRA_FIS.CTE_MOTORISTA ADD (CODIGO_FUNCIONARIO NUMBER(10));
ALTER TABLE KEVRA_RH.FUNCIONARIO ADD (RG VARCHAR2(20));
ALTER TABLE KEVRA_RH.FUNCIONARIO ADD (CNH VARCHAR2(20));
ALTER TABLE KEVRA_RH.FUNCIONARIO ADD (CNH_VALIDADE DATE);
ALTER TABLE KEVRA_RH.FUNCIONARIO ADD (NUMERO_PIS VARCHAR2(14));
