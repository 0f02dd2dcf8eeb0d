#pragma once

// TX2 text: the line lists the centres hand to the fiscal components, and the technical-note
// checks the document writers ask before writing what a note introduced.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "platform/rtl/TDateTime.h"
#include "shared/U_KEVRA.h"

class TComponent;
class TDataSet;
class TQuery;

// Appends one "id=value" line per non-null column of the dataset's current row, the last
// column excepted (every tag query ends with a key or a constant for that reason). The id is
// the column name as the database gives it; the value is flattened to one line and trimmed,
// and nothing in it is escaped.
void adicionarCamposTX2(QStringList& lista, TDataSet* query);

// The list's text as handed on: every line followed by CR LF.
QString textoTX2(const QStringList& lista);

// The intermediary's group of a coupon or note: one row (parameters ENVIOU_B25C, CNPJ_INTERMED,
// ID_PERFIL) whose fields are set only when the intermediary flag is "1".
QStringList sqlParteYB();

// The technical-note checks of the manifest paths. A note is in force for a manifest when its
// validity date for the manifest's company, model and environment is later than 1 January
// 2021 and not later than the server's clock.
// The company and document model (58 when the row has none) of the manifest of KEVRA_FIS.MDFE;
// false when there is no such manifest.
bool lerEmpresaModeloMDFe(double idMDFe, double& empresa, QString& modelo);

class TNotasTecnicasMDFe {
public:
    // letraAmbiente gives the environment letter ("P" or "H") the validity is asked for.
    explicit TNotasTecnicasMDFe(std::function<QString()> letraAmbiente = {});

    TDateTime dataVigenciaNotaTecnica(const QString& CodigoNota, const QString& Modelo, const QString& Ambiente,
                                      double Versao, double Empresa) const;
    TDateTime dataVigenciaNotaTecnicaMDFe(const QString& CodigoNota, double Versao, double IdMDFe) const;
    bool notaTecnicaVigenteMDFe(const QString& CodigoNota, double Versao, double IdMDFe) const;
    bool notaTecnica2021001VigenteMDFe(double IdMDFe) const;

private:
    std::function<QString()> letraAmbiente_;
};
