#pragma once

// The manifest list on the demo data, shown as the host shows it after its login as company 1.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "platform/vcl/TApplication.h"
#include "mdfe/U_MDFe.h"

namespace mdfe_teste {

class ListaNoHost : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
                "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        F_MDFe = form = TForm::Create<TF_MDFe>(Application);
        form->Show();
    }
    void TearDown() override {
        if (form)
            form->Free();
        F_MDFe = nullptr;
    }

    hostsim::HostDb db;
    TF_MDFe* form = nullptr;
};

}  // namespace mdfe_teste
