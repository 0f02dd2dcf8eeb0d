#include "shared/U_Datamodule_Library.h"

#include <memory>

#include <QFileInfo>

#include "platform/os/Folders.h"
#include "shared/InstallationSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TcxLocalizer.h"
#include "platform/vcl/TsiLangDispatcher.h"

TDataModule_Library* DataModule_Library = nullptr;

TDataModule_Library::TDataModule_Library(TComponent* owner) : TComponent(owner) {
    Name = QStringLiteral("DataModule_Library");
    Database1 = new TDatabase(this);
    Database1->Name = QStringLiteral("Database1");
    Database1->DatabaseName = QStringLiteral("Data_Base");
    Database1->DriverName = QStringLiteral("ORACLE");
    Database1->LoginPrompt = false;
    Database1->SessionName = QStringLiteral("Default");
    // The driver settings of an installation; server, user and password come from the host,
    // and DBSync replaces the whole list with the host's parameters.
    Database1->SetParams({QStringLiteral("NET PROTOCOL=TNS"), QStringLiteral("OPEN MODE=READ/WRITE"),
                          QStringLiteral("SCHEMA CACHE SIZE=8"), QStringLiteral("LANGDRIVER=BLLT1PT0"),
                          QStringLiteral("SQLQRYMODE=SERVER"), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
                          QStringLiteral("SCHEMA CACHE TIME=-1"), QStringLiteral("MAX ROWS=-1"),
                          QStringLiteral("BATCH COUNT=200"), QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
                          QStringLiteral("ENABLE BCD=FALSE"), QStringLiteral("ENABLE INTEGERS=FALSE"),
                          QStringLiteral("LIST SYNONYMS=NONE"), QStringLiteral("ROWSET SIZE=20"),
                          QStringLiteral("BLOBS TO CACHE=6144"), QStringLiteral("BLOB SIZE=8192"),
                          QStringLiteral("DEFAULT COMPANY=1")});
    Database1->AfterConnect = [this](TObject* s) { Database1AfterConnect(s); };
    siLangDispatcher_Main = new TsiLangDispatcher(this);
    siLangDispatcher_Main->Name = QStringLiteral("siLangDispatcher_Main");
    siLangDispatcher_Main->setActiveLanguage(1);
    cxLocalizer = new TcxLocalizer(this);
    cxLocalizer->Name = QStringLiteral("cxLocalizer");
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library() {
    // The attached handle is the host's: letting it go closes nothing of the host's.
    Database1->SetHandle(nullptr);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = QStringList{QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;")};
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(codigo_empresa);
    q->ExecSQL();
}

void TDataModule_Library::DataModuleCreate(TObject*) {
    const QString file =
        IncludeTrailingPathDelimiter(os::hostProgramFolder()) + QStringLiteral("traducaodevexpress.ini");
    if (!QFileInfo::exists(file))
        return;
    cxLocalizer->LoadFromFile(file);
    cxLocalizer->setLanguageIndex(1);
    cxLocalizer->setActive(true);
}

void TDataModule_Library::Database1AfterConnect(TObject*) {
    PrepararSessao(Database1);
}

void TDataModule_Library::PrepararSessao(TDatabase* database) {
    // A statement that never ends (a loop without an exit) stops at the installation's limit
    // instead of freezing the screen that ran it.
    db::SqliteConnection::setStatementTimeLimit(InstallationSettings::statementTimeLimitSeconds() * 1000);
    // The role's password is a setting of the installation, never a literal of the module.
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = database->DatabaseName;
    q->SQL = QStringList{QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"") + InstallationSettings::rolePassword() +
                         QLatin1Char('"')};
    q->ExecSQL();
    q->SQL = QStringList{QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;")};
    q->ExecSQL();
    q->SQL = QStringList{QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;")};
    q->ParamByName(QStringLiteral("empresa"))
        ->SetAsFloat(StrToFloatDef(database->ParamValue(QStringLiteral("DEFAULT COMPANY")), 1));
    q->ExecSQL();
}
