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
// description (expressao: any SQL text expression): the first of the table's patterns it holds,
// '99' for none.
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
    // instant-payment note before it comes into force ends the build silently (EAbort carrying
    // the notice) after a red line in the progress log; a database failure raises.
    void montarTX2Cupom(TNFCe& cupom);
    void montarItensTX2Cupom(QStringList& lista, double idCupom);
    void montarPagamentoTX2Cupom(QStringList& lista, double idCupom);
    void montarEmailTX2Cupom(QStringList& lista, TTipoEnvioNFCe tipo, double idCupom);
    // The native centre's entries of the same build.
    void montarTX2NFCe(TNFCe& cupom);
    void adicionarItensNFCe(QStringList& lista, double idCupom);
    void adicionarPagamentosNFCe(QStringList& lista, double idCupom);
    void adicionarEmailNFCe(QStringList& lista, TTipoEnvioNFCe tipo, double idCupom);
    // The field lines of the query's current row: every column but the last, NULL ones left out.
    static void adicionarCamposTX2Cupom(QStringList& lista, TDataSet* query);
    // Stores the whole document in the coupon's TXT2; a failure is swallowed.
    void gravarTX2Cupom(const TNFCe& cupom);

    // The coupon's company and document model (empty when none), on the point-of-sale session.
    int empresaDoCupom(double idCupom);
    QString modeloDocumentoCupom(double idCupom);
    // The coupon's order category and the category's intermediary and profile (shared session).
    double buscarCategoriaCupom(double idCupom);
    static QString buscarCNPJIntermediadorCategoriaPDV(double categoria);
    static QString buscarPerfilCategoriaPDV(double categoria);
    // The day a version of a technical note comes into force (0: never).
    TDateTime dataVigenciaNotaTecnicaNFCe(const QString& nota, const QString& modelo, const QString& ambiente,
                                          double versao, int empresa);

private:
    TQuery* consulta(const QStringList& sql);
    QString letraAmbiente() const;
    TDateTime vigenciaNota(const QString& nota, double versao, const QString& ambiente);
    bool emVigor(TDateTime data) const;
    int reformaAtiva(double idCupom);

    Contexto c_;
    int empresa_ = 0;
    QString modelo_;
    int reforma_ = 0;
};
