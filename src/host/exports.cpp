// The three functions the host calls, and the start-up block that runs when the host loads
// the module.

#include <cmath>
#include <type_traits>

#include <QCoreApplication>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Dialogs.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TScreen.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TsiLangDispatcher.h"
#include "edoc/common/EdocParametros.h"
#include "shared/U_Datamodule_Library.h"
#include "host/U_Erro.h"
#include "shared/U_KEVRA.h"
#include "framework/U_Listagem5.h"
#include "mdfe/U_MDFe.h"

#define KEVRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool started = false;

// Clears the global before its object goes, so nothing reaches a half-freed object.
template <class T>
void libera(T*& global) {
    T* objeto = global;
    global = nullptr;
    if constexpr (std::is_base_of_v<TForm, T>) {
        if (objeto)
            objeto->Free();
    } else {
        delete objeto;
    }
}

}  // namespace

// Run by the module's load constructor; the shared dialogs and the data module live, owned by
// the application object, until LibExit.
extern "C" void kevra_module_startup() {
    // Loaded before the host made its QApplication, or before this library's own static
    // objects exist (the load constructor may run first), the block runs on DBSync instead.
    if (started || !QCoreApplication::instance() || !Application || !Screen)
        return;
    started = true;
    oracle::installDialect();
    // The list base prints its grid through the listing report.
    InstalaListagem5();
    Application->CreateForm(F_PesquisaGlobal5);
    Application->CreateForm(F_PesquisaGlobal2);
    Application->CreateForm(F_PesquisaGlobal);
    Application->CreateForm(F_Erro);
    DataModule_Library = new TDataModule_Library(Application);
    FormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
}

KEVRA_EXPORT void DBSync(void*, void* Handle, void*) {
    kevra_module_startup();
    Application->OnException = [](TObject* sender, const Exception& e) { F_Erro->Translate(sender, e); };
    TDatabase* db = DataModule_Library->Database1;
    db->CloseDataSets();
    db->Close();
    auto* handle = static_cast<KevraDbHandle*>(Handle);
    db->SetHandle(handle);
    QString parametros;
    LeParametrosSessao(parametros);
    db->SetHandle(nullptr);
    db->SetParams(parametros.isEmpty() ? QStringList() : parametros.split(QLatin1Char('\n')));
    db->SetHandle(handle);
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(
        StrToIntDef(db->ParamValue(QStringLiteral("LANGUAGE")), 1));
}

KEVRA_EXPORT void Ex_F_MDFe(void*, unsigned char Modal) {
    Application->CreateForm(F_MDFe);
    TDateTime servidor = 0;
    try {
        servidor = DataHoraServidor();
    } catch (...) {
        libera(F_MDFe);
        throw;
    }
    const TDateTime local = Now();
    if (!Modal) {
        F_MDFe->Show();
        return;
    }
    // Compared in whole milliseconds, so that exactly three hours apart still passes.
    const qint64 diferenca = std::llround((servidor - local) * 86400000.0);
    const qint64 limite = 3LL * 3600 * 1000;
    try {
        if (diferenca > limite || diferenca < -limite)
            MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."), mtWarning, mbOK);
        else
            F_MDFe->ShowModal();
    } catch (...) {
        libera(F_MDFe);
        throw;
    }
    libera(F_MDFe);
}

KEVRA_EXPORT void LibExit() {
    Application->OnException = nullptr;
    libera(F_PesquisaGlobal5);
    libera(F_PesquisaGlobal2);
    libera(F_PesquisaGlobal);
    libera(F_Erro);
    libera(DataModule_Library);
    // The company's e-document settings (its certificate password among them) do not outlive the
    // session that loaded them.
    LimparParametrosEmpresa();
    started = false;
}
