#pragma once

// How a dataset column becomes a field of the bank-slip platform's JSON, and the platform's
// five mapping lists (titles, print type, beneficiary, account, agreement), built once when
// first used and kept for the life of the module.

#include <QList>
#include <QString>

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : NomeColunaDataSet_(ANomeColunaDataSet), NomeColunaAPI_(ANomeColunaAPI), TipoDoCampoJSON_(ATipoDoCampoJSon) {}

    QString NomeColunaDataSet() const { return NomeColunaDataSet_; }
    void SetNomeColunaDataSet(const QString& v) { NomeColunaDataSet_ = v; }
    QString NomeColunaAPI() const { return NomeColunaAPI_; }
    void SetNomeColunaAPI(const QString& v) { NomeColunaAPI_ = v; }
    TJSONTipoCampo TipoDoCampoJSON() const { return TipoDoCampoJSON_; }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { TipoDoCampoJSON_ = v; }

private:
    QString NomeColunaDataSet_;
    QString NomeColunaAPI_;
    TJSONTipoCampo TipoDoCampoJSON_;
};

// One entry of a list: its key text and its row.
struct TEntradaMapeamento {
    QString chave;
    TDeDadosParaJSON dados;
};
using TListaMapeamento = QList<TEntradaMapeamento>;

namespace DeDadosParaJSON {

const TListaMapeamento& ListaTitulos();        // 59 entries, in the platform's order
const TListaMapeamento& ListaTipoImpressao();  // TIPO_IMPRESSAO_PLUGBOLETO -> TipoImpressao
const TListaMapeamento& ListaCedente();
const TListaMapeamento& ListaConta();
const TListaMapeamento& ListaConvenio();

}  // namespace DeDadosParaJSON
