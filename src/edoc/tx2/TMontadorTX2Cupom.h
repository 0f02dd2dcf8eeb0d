#pragma once

// The TX2 document of a point-of-sale coupon (KEVRA_PDV.CUPOM) as an NFC-e (model 65) or as the
// NF-e a point of sale issues: "INCLUIR", the header and totals fields, one block per item, the
// payment groups, the printer and e-mail lines, "SALVAR" and, with layout 3.10, the change. The
// field lines come from queries on the host's point-of-sale session whose column aliases are the
// layout's field ids; the last column of each query (the coupon id) is never written, nor is a
// NULL value.
//
// Both centres build coupons alike; the native centre's text also carries the consumption-tax
// reform's fields, the delivery place, the government purchase and the payment fields of the
// instant-payment note.

#include <functional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Colors.h"

class TDataSet;
class TDatabase;
class TQuery;

// The SQL expression of the card brand code of the published NFC-e table for an operator's
// description (expressao: any SQL text expression): whole names, the longer of two names that
// share letters first, '99' for any other.
QString SqlBandeiraCartao(const QString& expressao);

class TMontadorTX2Cupom {
public:
    struct Contexto {
        TDatabase* conexaoPDV = nullptr;    // the host's point-of-sale session
        QMap<QString, QString> parametros;  // the point-of-sale parameter row, names in upper case
        QString ambiente;                   // the environment's text (the label's, else the status')
        bool nativo = false;                // the native centre's fields too
        TDateTime agora;                    // the database server's clock
        // The centre's progress log.
        std::function<void(const QString&, TColor)> exibirLog;
    };

    explicit TMontadorTX2Cupom(Contexto contexto);

    // Fills the record's list with the document and its access key. A payment code of the
    // instant-payment note before it comes into force ends the build silently (Abort) after a
    // red line in the progress log; a database failure raises.
    void montarTX2Cupom(TNFCe& cupom);

    void montarItensTX2Cupom(QStringList& lista, double idCupom);
    void montarPagamentoTX2Cupom(QStringList& lista, double idCupom);
    void montarEmailTX2Cupom(QStringList& lista, TTipoEnvioNFCe tipo, double idCupom);
    // The field lines of the query's current row: every column but the last, NULL ones left out.
    static void adicionarCamposTX2Cupom(QStringList& lista, TDataSet* query);

private:
    struct Origem {
        int empresa = 0;
        QString modelo;
        double categoria = 0;
        bool carregada = false;
    };
    TQuery* consulta(const QStringList& sql);
    const Origem& origem(double idCupom);
    QString letraAmbiente() const;
    // The day the version of a technical note comes into force for the coupon (0: never).
    TDateTime vigenciaNota(const QString& nota, double versao, double idCupom);
    bool emVigor(TDateTime data) const;
    int reformaAtiva(double idCupom);

    Contexto c_;
    Origem origem_;
    int reforma_ = 0;
};
