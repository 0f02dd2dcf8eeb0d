#include "shared/U_KEVRA_Arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/os/AutomationObject.h"
#include "platform/os/ComponentRegistry.h"
#include "platform/vcl/Dialogs.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "platform/vcl/GridExport.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TcxGrid.h"

QString EscolheArquivoExcel() {
    TSaveDialog dialogo(nullptr);
    dialogo.Title = QStringLiteral("Exportar dados do grid");
    dialogo.Filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    if (!dialogo.Execute())
        return QString();
    if (QFileInfo::exists(dialogo.FileName) &&
        MessageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), mtConfirmation, mbYes | mbNo) == mrNo)
        return QString();
    return dialogo.FileName;
}

// A name ending in ".xls" gets a workbook of the current format too: every spreadsheet
// program opens it by its content, and no writer of the old binary format is kept.
void ExportaGridExcel(TcxGrid* Grid) {
    const QString arquivo = EscolheArquivoExcel();
    if (arquivo.isEmpty())
        return;
    const QString extensao = ExtractFileExt(arquivo).toUpper();
    if (extensao != QLatin1String(".XLS") && extensao != QLatin1String(".XLSX"))
        throw Exception(QStringLiteral("Extensão de arquivo não suportada!"));
    vcl::exportGridToXlsx(Grid->ActiveView(), arquivo);
    MessageDlg(QStringLiteral("Exportação do grid concluída."), mtInformation, mbOK);
}

QString JuntaPDFs(const QStringList& Arquivos, const QString& NomeArquivo) {
    const QString saida = os::temporaryFolder() + NomeArquivo;
    auto juntador = os::ComponentRegistry::create(QStringLiteral("PDFSplitMerge"));
    juntador->invoke(QStringLiteral("Merge"), {Arquivos.join(QLatin1Char('|')), saida});
    return saida;
}

// The desktop's handler stands for the shell's "open" verb and the print spool for its
// "print" verb; whether the helper managed is not part of the answer.
bool AbreArquivo(const QString& Arquivo) {
    if (!QFileInfo::exists(Arquivo))
        return false;
    os::shellOpen(Arquivo);
    return true;
}

bool ImprimeArquivo(const QString& Arquivo) {
    if (!QFileInfo::exists(Arquivo))
        return false;
    os::shellPrint(Arquivo);
    return true;
}

// "Runas" has no counterpart: the program runs as the user who runs the host program,
// directly (no shell reads the parameters), and the user interface stays alive until it
// ends or the application is closing.
bool ExecutaElevado(const QString& Programa, const QString& Parametros) {
    const os::ProcessResult resultado = os::runAndWait(Programa, QProcess::splitCommand(Parametros));
    return resultado.started;
}

// regsvr32 loads a library and calls its registration export; here the library's own
// "DllRegisterServer" / "DllUnregisterServer" is called in the process, so the program
// path is not consulted (as it never was).
void RegistraDLL(const QString& CaminhoRegsvr32, const QString& CaminhoDLL, bool Registrar, bool Avisar) {
    Q_UNUSED(CaminhoRegsvr32);
    try {
        os::DynamicLibrary biblioteca;
        if (!biblioteca.load(CaminhoDLL))
            return;
        using Registro = long (*)();
        if (biblioteca.resolve("DllRegisterServer")) {
            const char* exportacao = Registrar ? "DllRegisterServer" : "DllUnregisterServer";
            if (auto registra = biblioteca.function<Registro>(exportacao))
                registra();
        }
        biblioteca.unload();
        if (Avisar)
            MessageDlg(QStringLiteral("DLL %1 registrada com sucesso!").arg(CaminhoDLL), mtInformation, mbOK);
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Atenção não foi possível registrar a DLL %1").arg(CaminhoDLL) + QLatin1Char('\r') +
                       e.Message,
                   mtError, mbOK);
    }
}

bool DLLCarregavel(const QString& CaminhoDLL) {
    return os::DynamicLibrary::canLoad(CaminhoDLL);
}

// The merge component is part of the module (registered as "PDFSplitMerge"); the files
// delivered beside the host program are still copied and offered for registration, so an
// installation that ships them keeps them in the common data folder.
void InstalaComponentesPDF(bool Avisar) {
    const QString destino = PastaDadosComuns() + QStringLiteral("/Quorvida");
    QDir().mkpath(destino);
    const QString origem = IncludeTrailingPathDelimiter(os::hostProgramFolder());
    const struct {
        const char* origem;
        const char* destino;
    } arquivos[] = {{"PDFSplitMerge.DLL", "PDFSplitMerge.DLL"}, {"pdfkit.dll", "pdfkit.DLL"}};
    for (const auto& a : arquivos) {
        const QString alvo = destino + QLatin1Char('/') + QLatin1String(a.destino);
        if (!QFileInfo::exists(alvo))
            QFile::copy(origem + QLatin1String(a.origem), alvo);
    }
    const QString regsvr32 = CaminhoRegsvr32();
    RegistraDLL(regsvr32, destino + QStringLiteral("/PDFSplitMerge.DLL"), true, Avisar);
}

// The system's programs folder (/usr/bin); there is nothing to register in it.
QString DiretorioSistema() {
    return os::systemFolder().left(260);
}

// CSIDL folders map to the XDG folders of the user (desktop, documents, data); an
// identifier without a Linux place gives empty.
QString PastaEspecial(int CSIDL) {
    return os::specialFolder(CSIDL);
}

// The common application data is the user's XDG data folder: the machine-wide ones are
// not writable by the user who runs the host program.
QString PastaDadosComuns() {
    return PastaEspecial(CSIDL_COMMON_APPDATA);
}

// A Linux system has no regsvr32, so this is empty unless a program of that name was put
// in the system folder; the current folder becomes the system folder, as before.
QString CaminhoRegsvr32() {
    const QString sistema = DiretorioSistema();
    QDir::setCurrent(sistema);
    const QString caminho = IncludeTrailingPathDelimiter(sistema) + QStringLiteral("regsvr32.exe");
    return QFileInfo::exists(caminho) ? caminho : QString();
}
