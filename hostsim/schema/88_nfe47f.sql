-- keep existing objects
-- What the centre's documents, slips and conference report read of the host besides the rest:
-- the note's payment form (0 at sight, 1 by instalments, 2 other), the return kind of an item
-- ('V' an item returned by value only, no goods), whether the sales parameters print the
-- emitter on the conference report, and the bank's own current account and an account's number
-- and check digit as the slip accounts name them. The views the NF-e is read from, the substitute
-- registration and the commission type are the NF-e text's (83_nfe47c.sql).

ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (FORMA_PAGAMENTO NUMBER(1));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (TIPO_DEVOLUCAO VARCHAR2(1));
ALTER TABLE KEVRA_VEN.PARAMETROS ADD (EMITENTE NUMBER(1));

ALTER TABLE KEVRA_FIN.BANCO ADD (SEQUENCIAL_CONTA_CORRENTE NUMBER(10));
ALTER TABLE KEVRA_FIN.CONTA_CORRENTE ADD (NUMERO_CONTA VARCHAR2(20));
ALTER TABLE KEVRA_FIN.CONTA_CORRENTE ADD (DIGITO VARCHAR2(2));
