#pragma once

// A report layout stored in the database (a document model of kind "R", an invoice layout)
// loaded into its report. Only this system's own layout format can be read: a layout stored in
// another format (the binary layouts of the host's earlier report tool) or an empty one is
// refused with a message that names it, so nothing is ever printed blank in its place.

#include <QByteArray>
#include <QList>
#include <QString>

class TppReport;
namespace report {
class Pipeline;
}

void carregarModeloRelatorio(TppReport* relatorio, const QByteArray& modelo, const QList<report::Pipeline*>& pipelines,
                             const QString& nome);
