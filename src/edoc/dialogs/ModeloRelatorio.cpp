/*
 * Loads a stored layout into its report after two checks on the trimmed text, so that an empty or
 * foreign layout and a failed load each end in a message naming the layout.
 */
#include "edoc/dialogs/ModeloRelatorio.h"

#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"

void carregarModeloRelatorio(TppReport* relatorio, const QByteArray& modelo, const QList<report::Pipeline*>& pipelines,
                             const QString& nome) {
    const QByteArray texto = modelo.trimmed();
    if (texto.isEmpty())
        throw Exception(QStringLiteral("O layout \"%1\" não possui modelo de impressão gravado.").arg(nome));
    // This system's layouts are JSON texts; anything else is a layout of another tool.
    if (!texto.startsWith('{'))
        throw Exception(QStringLiteral("O layout \"%1\" está gravado em um formato que este sistema não lê (layout "
                                       "binário de outro gerador de relatórios) e não será impresso. Desenhe-o "
                                       "novamente no designer de layouts.")
                            .arg(nome));
    try {
        // The loader gets the bytes as stored; the trimmed copy serves the checks alone.
        relatorio->LoadTemplate(modelo, pipelines);
    } catch (const EAbort&) {
        // An abort goes on unchanged; the handler below would turn it into an error message.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("O layout \"%1\" não pôde ser lido e não será impresso.\r").arg(nome) +
                        e.Message);
    }
}
