/*
 * Turns the current row of a tag query into "id=value" lines, joins such lines into the text
 * handed on, and answers whether a technical note is in force for a manifest. The manifest check
 * runs as a chain: the company and model are read from the manifest's row, the environment letter
 * comes from the callback, the database function gives the validity date, and that date is
 * compared with the server's clock. Nothing is cached, so each check queries the database again.
 */
#include "edoc/tx2/Tx2Texto.h"

#include <memory>

#include "platform/rtl/SysUtils.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

void adicionarCamposTX2(QStringList& lista, TDataSet* query) {
    const int n = query->FieldCount();
    // With fewer than two columns nothing is left once the last one is set aside, so the list
    // stays as it was.
    if (n < 2)
        return;
    for (int i = 0; i < n - 1; ++i) {
        TField* campo = query->Fields().at(i);
        if (campo->IsNull())
            continue;
        const QString texto = campo->AsString();
        // An empty text is a NULL to the host's server; a single blank stands for an empty value.
        if (texto.isEmpty())
            continue;
        // Trimming comes after the empty test, so a column X holding one blank still writes "X=",
        // while a NULL writes no line.
        lista.append(campo->FieldName + QLatin1Char('=') + Trim(JuntaLinhas(texto)));
    }
}

QString textoTX2(const QStringList& lista) {
    QString texto;
    for (const QString& linha : lista)
        texto += linha + QStringLiteral("\r\n");
    return texto;
}

QStringList sqlParteYB() {
    // With a flag other than "1" both CASE columns are NULL and FIXO is the excluded last column,
    // so adicionarCamposTX2 adds no line for this row.
    return {
        QStringLiteral("SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END CNPJ_YB02, CASE WHEN "
                       ":ENVIOU_B25C = '1' THEN :ID_PERFIL END idCadIntTran_YB03, 'FIXO' FIXO FROM DUAL")};
}

TNotasTecnicasMDFe::TNotasTecnicasMDFe(std::function<QString()> letraAmbiente)
    : letraAmbiente_(std::move(letraAmbiente)) {}

TDateTime TNotasTecnicasMDFe::dataVigenciaNotaTecnica(const QString& CodigoNota, const QString& Modelo,
                                                      const QString& Ambiente, double Versao, double Empresa) const {
    auto q = NovaConsulta({QStringLiteral("select KEVRA_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, "
                                          ":MODELO_DOCUMENTO, :VERSAO, :AMBIENTE) DATA_VIGENCIA"),
                           QStringLiteral("  from DUAL")});
    q->ParamByName(QStringLiteral("CODTECNICO"))->SetAsString(CodigoNota);
    q->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(Empresa);
    q->ParamByName(QStringLiteral("MODELO_DOCUMENTO"))->SetAsString(Modelo);
    q->ParamByName(QStringLiteral("VERSAO"))->SetAsFloat(Versao);
    q->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(Ambiente);
    q->Open();
    TField* campo = q->FieldByName(QStringLiteral("DATA_VIGENCIA"));
    // A NULL date becomes 0, which lies before 2021, so notaTecnicaVigenteMDFe reads it as not in
    // force.
    return campo->IsNull() ? 0 : campo->AsDateTime();
}

bool lerEmpresaModeloMDFe(double idMDFe, double& empresa, QString& modelo) {
    auto q = NovaConsulta({QStringLiteral("select CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO"),
                           QStringLiteral("  from KEVRA_FIS.MDFE"), QStringLiteral(" where ID_MDFE = :p_id_mdfe")});
    q->ParamByName(QStringLiteral("p_id_mdfe"))->SetAsFloat(idMDFe);
    q->Open();
    // On false the output parameters keep the values the caller gave them.
    if (q->IsEmpty())
        return false;
    empresa = q->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
    modelo = q->FieldByName(QStringLiteral("MODELO"))->AsString();
    return true;
}

TDateTime TNotasTecnicasMDFe::dataVigenciaNotaTecnicaMDFe(const QString& CodigoNota, double Versao,
                                                          double IdMDFe) const {
    double empresa = 0;
    QString modelo;
    // An unknown manifest gets exactly the date that notaTecnicaVigenteMDFe excludes with its
    // strict comparison, so no note is in force for it.
    if (!lerEmpresaModeloMDFe(IdMDFe, empresa, modelo))
        return EncodeDate(2021, 1, 1);
    const QString ambiente = letraAmbiente_ ? letraAmbiente_() : QString();
    // Only the first letter is passed on, so "Homologação" gives "H"; no callback or an empty
    // answer gives "P".
    const QString letra = ambiente.isEmpty() ? QStringLiteral("P") : ambiente.left(1);
    return dataVigenciaNotaTecnica(CodigoNota, modelo, letra, Versao, empresa);
}

bool TNotasTecnicasMDFe::notaTecnicaVigenteMDFe(const QString& CodigoNota, double Versao, double IdMDFe) const {
    const TDateTime vigencia = dataVigenciaNotaTecnicaMDFe(CodigoNota, Versao, IdMDFe);
    // A note whose validity starts at this very moment already counts, whereas one dated 1 January
    // 2021 at midnight does not.
    return vigencia > EncodeDate(2021, 1, 1) && vigencia <= DataHoraServidor();
}

bool TNotasTecnicasMDFe::notaTecnica2021001VigenteMDFe(double IdMDFe) const {
    return notaTecnicaVigenteMDFe(QStringLiteral("2021.001"), 1.01, IdMDFe);
}
