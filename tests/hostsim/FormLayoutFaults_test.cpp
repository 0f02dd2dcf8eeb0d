// The check of the screens on the module's own forms: set back as they stood when a clerk met
// them (the trip page's buttons on the page, over the rows of its grid; the document manager's
// check box over the "Impressoras" label), the real forms fail it, naming the controls; as they
// stand now, they pass.

#include <functional>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "HostDb.h"
#include "LayoutCheck.h"
#include "ScreenGallery.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"

namespace {

using namespace hostsim::gallery;

// The faults of the window that name both controls as overlapping.
QStringList overlaps(const QStringList& faults, const QString& a, const QString& b) {
    QStringList r;
    for (const QString& f : faults)
        if (f.contains(QLatin1String(" overlap")) && f.contains(QLatin1Char('.') + a) &&
            f.contains(QLatin1Char('.') + b))
            r << f;
    return r;
}

struct Caso {
    const char* tela;
    const char* controleA;
    const char* controleB;
    // Sets the window back as it stood, and returns what puts it as it is now.
    std::function<std::function<void()>(TF_eDocCentro*)> comoEra;
};

// The buttons of the trip page on the page itself, where their bar now stands.
std::function<void()> botoesNaPagina(TF_eDocCentro* c) {
    auto* barra =
        dynamic_cast<TPanel*>(c->FindComponent(c->paginaCTe->TabSheetViagem->Name + QStringLiteral("Botoes")));
    if (!barra)
        throw Exception(QStringLiteral("the trip page has no button bar"));
    QList<TSpeedButton*> botoes;
    for (TComponent* comp : c->Components())
        if (auto* b = dynamic_cast<TSpeedButton*>(comp); b && b->parentWidget() == vcl::clientOf(barra))
            botoes << b;
    for (TSpeedButton* b : botoes)
        b->setParentControl(c->paginaCTe->TabSheetViagem);
    barra->setVisible(false);
    vcl::realignChildren(vcl::clientOf(c->paginaCTe->TabSheetViagem));
    return [=] {
        barra->setVisible(true);
        for (TSpeedButton* b : botoes)
            b->setParentControl(barra);
        vcl::realignChildren(vcl::clientOf(c->paginaCTe->TabSheetViagem));
    };
}

// The document manager's check box where it stood, over the native centre's printers label.
std::function<void()> caixaSobreORotulo(TF_eDocCentro* c) {
    auto* manager = dynamic_cast<TF_eDoc*>(c);
    auto* rotulo = dynamic_cast<TLabel*>(c->FindComponent(QStringLiteral("lblImpressoras")));
    if (!manager || !rotulo)
        throw Exception(QStringLiteral("not the document manager's centre"));
    const QString legenda = rotulo->Caption();
    const QRect antes = rotulo->geometry(), caixa = manager->CheckUtilizaImpressaoEdoc->geometry();
    rotulo->setCaption(QStringLiteral("Impressoras"));
    rotulo->setBounds(170, 106, 230, 16);
    manager->CheckUtilizaImpressaoEdoc->setBounds(170, 104, 228, 17);
    return [=] {
        rotulo->setCaption(legenda);
        rotulo->setGeometry(antes);
        manager->CheckUtilizaImpressaoEdoc->setGeometry(caixa);
    };
}

TEST(FormLayoutFaults, TheRealFormsAsTheyStoodFailTheCheckAndPassAsTheyStand) {
    hostsim::HostDb db;
    prepareSession(db);
    const Caso casos[] = {
        {"CentroNativo-Viagem", "cxGrid4", "btnAverbarSeguro", botoesNaPagina},
        {"CentroManager-Viagem", "cxGrid4", "btnAverbarSeguro", botoesNaPagina},
        {"CentroManager-NFe-Impressoras", "lblImpressoras", "CheckUtilizaImpressaoEdoc", caixaSobreORotulo},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tela);
        const QString nome = QString::fromLatin1(caso.tela);
        const QString a = QString::fromLatin1(caso.controleA), b = QString::fromLatin1(caso.controleB);
        const Screen* tela = nullptr;
        for (const Screen& s : screens())
            if (s.name == nome)
                tela = &s;
        ASSERT_NE(tela, nullptr);
        QStringList antes, depois, erros;
        bool visitada = false;
        Tour tour(db, [&](const QString& janela, QWidget* window) {
            auto* centro = dynamic_cast<TF_eDocCentro*>(window);
            if (janela != nome || !centro)
                return;
            visitada = true;
            const std::function<void()> comoE = caso.comoEra(centro);
            antes = layoutFaults(janela, window);
            comoE();
            depois = layoutFaults(janela, window);
        });
        Application->OnException = [&](TObject*, const Exception& e) { erros << e.Message; };
        Application->Run(nullptr, [&] { tela->show(tour); });
        Application->OnException = nullptr;
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        ASSERT_TRUE(visitada);
        EXPECT_FALSE(overlaps(antes, a, b).isEmpty()) << antes.join('\n').toStdString();
        EXPECT_TRUE(overlaps(depois, a, b).isEmpty()) << depois.join('\n').toStdString();
        EXPECT_TRUE(depois.isEmpty()) << depois.join('\n').toStdString();
    }
}

}  // namespace
