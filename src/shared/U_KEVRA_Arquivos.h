#pragma once

// The routines of U_KEVRA that deal with files and programs: exporting a grid to a
// spreadsheet, merging PDF files, opening and printing files with the desktop, running a
// program and awaiting it, loading and registering component libraries, and the folders
// of the machine.

#include <QString>
#include <QStringList>

class TcxGrid;

// Shell folder identifiers the module asks for (the Windows CSIDL values).
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_SYSTEM = 0x0025,
};

void ExportaGridExcel(TcxGrid* Grid);
QString EscolheArquivoExcel();
QString JuntaPDFs(const QStringList& Arquivos, const QString& NomeArquivo);
bool AbreArquivo(const QString& Arquivo);
bool ImprimeArquivo(const QString& Arquivo);
bool ExecutaElevado(const QString& Programa, const QString& Parametros);
void RegistraDLL(const QString& CaminhoRegsvr32, const QString& CaminhoDLL, bool Registrar, bool Avisar);
bool DLLCarregavel(const QString& CaminhoDLL);
void InstalaComponentesPDF(bool Avisar);
QString DiretorioSistema();
QString PastaEspecial(int CSIDL);
QString PastaDadosComuns();
QString CaminhoRegsvr32();
