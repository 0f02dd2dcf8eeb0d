#pragma once

// The module's shared data module: the database component "Data_Base" on the host's session,
// the translation dispatcher every base screen's translation component is bound to, and the
// grid localizer.

#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"

class TDatabase;
class TcxLocalizer;
class TsiLangDispatcher;

class TDataModule_Library : public TComponent {
public:
    explicit TDataModule_Library(TComponent* owner);
    ~TDataModule_Library() override;
    QString ClassName() const override { return QStringLiteral("TDataModule_Library"); }

    TDatabase* Database1 = nullptr;
    TsiLangDispatcher* siLangDispatcher_Main = nullptr;
    TcxLocalizer* cxLocalizer = nullptr;

    void SetEmpresa(double codigo_empresa);

    void DataModuleCreate(TObject* Sender);
    void Database1AfterConnect(TObject* Sender);
    // What every session the module opens itself runs once connected: the role KEVRA_USER,
    // the NLS settings and the company of its "DEFAULT COMPANY" parameter (1 when missing).
    static void PrepararSessao(TDatabase* database);
};

extern TDataModule_Library* DataModule_Library;
