#pragma once

// A native centre opened on the trip page of one trip, as the CT-e suites use it: the trip's
// CT-e listed, exactly the given ones ticked.

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

namespace edoctest {

class ViagemCentro {
public:
    explicit ViagemCentro(int viagem) {
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        LimpaClausulaIn(14);
        InsereClausulaIn(14, viagem);
        form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
        form->paginaCTe->TabSheetViagem->setTabVisible(true);
        form->paginaCTe->Q_Viagem->Close();
        form->paginaCTe->Q_Viagem->Open();
    }
    ~ViagemCentro() {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }
    ViagemCentro(const ViagemCentro&) = delete;
    ViagemCentro& operator=(const ViagemCentro&) = delete;

    void marcar(const QList<int>& ids) {
        TQuery* q = form->paginaCTe->Q_Viagem;
        for (q->First(); !q->Eof(); q->Next()) {
            q->Edit();
            q->FieldByName("SEL")->SetAsInteger(ids.contains(q->FieldByName("ID_CTE")->AsInteger()) ? 1 : 0);
            q->Post();
        }
    }

    TF_eDoc_Nativo* form = nullptr;

private:
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace edoctest
