#include "../common/RecusaNotaManifesto.h"
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "platform/vcl/TSpeedButton.h"

// The NF-e page of the document-manager centre: the emission form written through the server's
// package, the point-of-sale note opened as any note, the manifest refusal of a cancellation and
// a failed mode change.

using managertest::ManagerNotasConhecimentos;

namespace {

bool digitoConfere(const QString& chave) {
    int soma = 0;
    int peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += chave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return chave.at(43).digitValue() == (resto < 2 ? 0 : 11 - resto);
}

}  // namespace

TEST_F(ManagerNotasConhecimentos, TheEmissionFormOfANoteMovesItsKeyWithIt) {
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '41261211222333000181550010000001011652903187' "
        "WHERE ID_NOTA_FISCAL = 101");
    paginaNFe({101});
    form->ComboBoxMotivoContingencia->setText(QStringLiteral("Falha de comunicação com a SEFAZ autorizadora"));
    for (const auto& [codigo, descricao] : {std::pair{6, "SVC-AN"}, std::pair{1, "Normal"}}) {
        TFormaEmissao forma;
        forma.codigo = codigo;
        forma.descricao = QString::fromLatin1(descricao);
        form->setarFormaEmissaoNFe(101, forma);
        const QString chave = nota("CHAVE_ACESSO", 101).toString();
        EXPECT_EQ(nota("FORMA_EMISSAO", 101).toInt(), codigo);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.at(34).digitValue(), codigo) << chave.toStdString();
        EXPECT_TRUE(digitoConfere(chave)) << chave.toStdString();
        EXPECT_EQ(nota("MOTIVO_CONTINGENCIA", 101).isNull(), codigo == 1);
    }
}

TEST_F(ManagerNotasConhecimentos, APointOfSaleNoteOpensAsAnyNote) {
    screen::ScreenScript script;
    bool aberta = false;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        aberta = true;
        EXPECT_FALSE(f->FIs_NFCe);
        EXPECT_EQ(f->paginaNFe->Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), 8550);
        f->Close();
    });
    form->gerenciarNFe(8550);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ManagerNotasConhecimentos, ANoteCarriedByAManifestNamesItsSituation) {
    nfeteste::cancelarNotaDoManifesto(form, db);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/cancela").isEmpty());
}

TEST_F(ManagerNotasConhecimentos, AFailedModeChangeAsksTheServicesStatusAgain) {
    paginaNFe({101});
    form->btnAtualizaStatus->setEnabled(true);
    const int antes = pedidos("/ManagerAPIWeb/nfe/status").size();
    servico->falharRequisicoes(1);
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    form->alterarModoNFe(QStringLiteral("SVC-AN"));
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/status").size(), antes + 1) << log().toStdString();
}

TEST_F(ManagerNotasConhecimentos, AServiceThatNumbersNotesItselfRefusesTheSendBeforeAnyNoteChanges) {
    servico->setNumeracaoAutomatica(true);
    const QString antes = nota("SITUACAO", 101).toString() + nota("FORMA_EMISSAO", 101).toString();
    TRetornoManager ultimo;
    try {
        form->enviarLoteNFe(paginaNFe({101}), ultimo);
        ADD_FAILURE() << "the send went out";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Atenção! Operação não permitida!\r    O ducumento NF-e está com "
                                            "numeração\r      automática ativa no ManagerEdoc."));
    }
    EXPECT_EQ(nota("SITUACAO", 101).toString() + nota("FORMA_EMISSAO", 101).toString(), antes);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/envia").isEmpty());
}

TEST_F(ManagerNotasConhecimentos, AnIdWithNoOwnNoteSaysSoAndAsksTheServiceNothing) {
    const auto antes = servico->requisicoes().size();
    screen::ScreenScript script;
    script.expectMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    const TNFe nota = form->gerenciarNFe(424242);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(nota.id_nota, 0);
    EXPECT_EQ(servico->requisicoes().size(), antes);
}
