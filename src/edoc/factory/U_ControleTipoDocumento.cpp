#include "edoc/factory/U_ControleTipoDocumento.h"

#include "edoc/native/EdocComponentes.h"
#include "platform/vcl/TApplication.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/native/U_eDoc_Nativo.h"

void CriarGerenciadorEdoc(int sequencial_transportadora, IImplementsEdoc*& centre, double codigo_empresa) {
    CarregarParametrosEmpresa(codigo_empresa);
    if (ParametrosEmpresaEdoc().Mensageiro == QLatin1String("M")) {
        // The document manager's centre: a new one per hand-over, kept by the application
        // object after it hides.
        F_eDoc = nullptr;
        Application->CreateForm(F_eDoc);
        centre = F_eDoc;
        return;
    }
    // A native centre frees itself when closed: never reuse the one the variable may still name.
    F_eDoc_Nativo = nullptr;
    Application->CreateForm(F_eDoc_Nativo);
    try {
        ConfigurarComponenteNFe(F_eDoc_Nativo->spdNFe);
        ConfigurarComponenteCTe(F_eDoc_Nativo->spdCTe, sequencial_transportadora);
        ConfigurarComponenteMDFe(F_eDoc_Nativo->spdMDFe, sequencial_transportadora);
    } catch (...) {
        // The caller gets no centre, so nothing would ever show, close or free this one (its
        // status timer would run on until the module is unloaded).
        TF_eDoc_Nativo* naoEntregue = F_eDoc_Nativo;
        F_eDoc_Nativo = nullptr;
        naoEntregue->Free();
        throw;
    }
    centre = F_eDoc_Nativo;
}
