// The point-of-sale methods on the native centre: the coupon goes to the document manager as it
// does from the other centre; a coupon the service rejected can be resolved here.

#include "../manager/PDVCentroTeste.h"
#include "edoc/native/U_eDoc_Nativo.h"

namespace {

using PDVNativo = pdvteste::CentroPDV<TF_eDoc_Nativo>;

TEST_F(PDVNativo, SendsACouponThroughTheDocumentManager) {
    const QString chave = cupom("CHAVE_ACESSO", 8402).toString();
    ASSERT_TRUE(enviar(8402)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "A");
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(cupom("XML_SEFAZ", 8402).toString(), pasta.path(), saida))
        << saida.toStdString();
    QFile log(pasta.filePath(QStringLiteral("manager.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linhas = QString::fromUtf8(log.readAll());
    const int envia = linhas.indexOf("POST /ManagerAPIWeb/nfce/envia");
    EXPECT_GE(envia, 0);
    EXPECT_GT(linhas.indexOf("GET /ManagerAPIWeb/nfce/consulta?&Campos=", envia), envia);
    EXPECT_GT(linhas.indexOf("chave=" + chave, envia), envia);
}

TEST_F(PDVNativo, ResolvesACouponTheServiceRejected) {
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    hostsim::ServicoPDVSimulado::Cupom rejeitado;
    rejeitado.chave = chave;
    rejeitado.cnpj = QStringLiteral("11222333000181");
    rejeitado.situacao = QStringLiteral("REJEITADA");
    rejeitado.cstat = QStringLiteral("225");
    rejeitado.motivo = QStringLiteral("Rejeição: Falha no Schema XML");
    servico->pdv().cupons[chave] = rejeitado;
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8401");
    form->ResolverNFCe(8401, chave, fita.get(), teNFCE);
    QStringList pedidos;
    for (const auto& r : servico->requisicoes())
        pedidos << r.caminho;
    EXPECT_TRUE(pedidos.contains("/ManagerAPIWeb/nfce/resolve")) << fitaTexto().toStdString();
    // Still rejected after the resolve: discarded and typed again.
    EXPECT_TRUE(pedidos.contains("/ManagerAPIWeb/nfce/descarta"));
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "D");
}

}  // namespace
