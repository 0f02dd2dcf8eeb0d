#pragma once

// The records of the meat-traceability document: a load (romaneio) holds its orders (pedido);
// an order the carcass quarters that went into its boxes (entrada) and the boxes shipped
// (caixa), each box with the dating of its raw material (loteDesossa). Each record owns its
// lists and nested record. Field order is the order the document writes them in; the
// tax-number and product-code fields are 64-bit numbers, written as their decimal value.

#include <memory>
#include <vector>

#include <QString>

namespace WSIntegracaoSafeTrace {

struct loteDesossa {
    QString inter;
};

struct caixa {
    int codigoArquivo = 2;
    QString numeroPedido;
    qint64 codigoProduto = 0;
    QString nomeProduto;
    QString pesoLiquidoProduto;
    QString idCaixa;
    QString dataDesossa;
    std::unique_ptr<loteDesossa> loteDesossa_ = std::make_unique<loteDesossa>();
    QString sifFrigorifico;
    QString numeroNota;
    QString palete;
    qint64 cnpjDestino = 0;
};

struct entrada {
    int codigoArquivo = 1;
    QString numeroPedido;
    QString dataAbate;
    QString loteAbate;
    QString sequencialAbateLote;
    QString sexo;
    QString idBanda;
    int qtdeDentes = 0;
    QString acabamento;
    QString pesoCarcacaQuente;
    QString dataDesossa;
    QString loteDesossa;
    QString nomeQuarto;
    QString sifFrigorifico;
    QString razaosocialFrigorifico;
    qint64 cnpjFrigorifico = 0;
    QString ufFrigorifico;
    QString municipioFrigorifico;
    QString nomePropriedade;
    QString razaoSocialPropriedade;
    qint64 cnpjPropriedade = 0;
    QString ufPropriedade;
    QString nirfPropriedade;
    QString municipioPropriedade;
    QString latitudePropriedade;
    QString longitudePropriedade;
    QString CAR;
    QString codPropriedade;
    QString nfPropriedade;
    QString GTA;
    QString sifDesossa;
};

struct pedido {
    QString tipoProteina;
    QString numeroPedido;
    QString emailRetorno;
    QString sifFrigorifico;
    QString siglaWebService;
    std::vector<std::unique_ptr<entrada>> entradas;
    std::vector<std::unique_ptr<caixa>> caixas;
};

struct romaneio {
    std::vector<std::unique_ptr<pedido>> pedidos;
};

}  // namespace WSIntegracaoSafeTrace
