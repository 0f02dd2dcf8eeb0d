// The certificate notice as both centres show it, fed by a transport that answers the expiry
// date it is given (or fails).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QPalette>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"

namespace {

// The smallest concrete centre: manifest management does nothing, as the tests go only through the
// certificate check.
class CentroDeTeste : public TF_eDocCentro {
public:
    using TF_eDocCentro::TF_eDocCentro;
    void gerenciarMDFe() override {}
};

// Stands in for the service: it answers with data, or throws when falha has a text. The advice it
// returns is the middle part of the failure message.
class VencimentoDado : public TTransporteCertificado {
public:
    QString requisitarVencimentoCertificado(const QString& tipo) override {
        // Recorded before the throw, so a request that fails is counted as well.
        tipos << tipo;
        if (!falha.isEmpty())
            throw Exception(falha);
        return data;
    }
    QString conferenciaCertificado() const override { return QStringLiteral("Favor verifique o teste!"); }
    QString data;
    QString falha;
    QStringList tipos;
};

class AvisoCertificado : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's user and company are set before anything else touches the database.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        db.exec("UPDATE KEVRA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = 30 WHERE CODIGO_EMPRESA = 1");
        centro = TForm::Create<CentroDeTeste>(Application);
        centro->avisosServico->transporte = &transporte;
        // Opened after the update above, so the row the centre reads already has the 30 days.
        centro->Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(1);
        centro->Q_Parametros->Open();
    }
    void TearDown() override {
        // The centre holds the address of transporte, a member of this fixture, and so has to go
        // before the fixture's members are destroyed.
        centro->Free();
        QCoreApplication::processEvents();
    }
    // Dates are counted from today, so the cases hold on whatever day the tests run.
    static QString emDias(int dias) {
        return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy"));
    }
    bool dataEmVermelho() const {
        return centro->paginaNFe->lblInfoDataCertificado->widget()->palette().color(QPalette::WindowText) ==
               QColor(Qt::red);
    }
    hostsim::HostDb db;
    CentroDeTeste* centro = nullptr;
    VencimentoDado transporte;
};

}  // namespace

// The company's own days of warning bound the countdown; the date goes red only with a notice.
TEST_F(AvisoCertificado, TheNoticeCountsTheDaysLeftAgainstTheCompanysWarningAndReddensTheDate) {
    const struct {
        const char* caso;
        QString data;
        const char* aviso;
        bool vermelho;
    } casos[] = {
        {"inside the company's 30 days", emDias(10), "Faltam 10 Dia(s) para vencer o Certificado Digital!", true},
        {"beyond them, a time following", emDias(40) + QStringLiteral(" 23:59:59"), "", false},
        {"expired", emDias(-1), "O Certificado Digital expirou!", true},
        {"no date", QString(), "Data de Validade do Certificado não encontrada!", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Both are put back on each round; otherwise the red of one case would carry over to the
        // next and hide a colour that was never set.
        centro->paginaNFe->lblInfoDataCertificado->setCaption(QString());
        centro->paginaNFe->lblInfoDataCertificado->setFontColor(clBlack);
        transporte.data = c.data;
        centro->VerificaVencimentoCertificado(QStringLiteral("cte"));
        EXPECT_EQ(centro->avisosServico->lblInfoCertificado->Caption(), QString::fromUtf8(c.aviso));
        EXPECT_EQ(centro->paginaNFe->lblInfoDataCertificado->Caption(), c.data);
        EXPECT_EQ(dataEmVermelho(), c.vermelho);
    }
    // Four cases, four requests: each check asks the transport exactly once and passes the type on
    // unchanged.
    EXPECT_EQ(transporte.tipos, QStringList(4, QStringLiteral("cte")));
}

// A failure is the box with the transport's advice and the failure's message; an earlier notice
// is gone.
TEST_F(AvisoCertificado, AFailureIsTheBoxWithTheTransportsAdvice) {
    // An expired date first puts a notice on the screen, so that its disappearance after the
    // failure can be seen.
    transporte.data = emDias(-1);
    centro->VerificaVencimentoCertificado(QStringLiteral("nfe"));
    ASSERT_FALSE(centro->avisosServico->lblInfoCertificado->Caption().isEmpty());
    transporte.falha = QStringLiteral("Certificado ilegível");
    screen::ScreenScript script;
    // The box joins a fixed sentence, the transport's advice and, after a carriage return, the
    // exception's text. The exception itself does not leave the call.
    script.expectMessage(
        "Não foi possível localizar o certificado digital. Favor verifique o teste!\rCertificado ilegível");
    centro->VerificaVencimentoCertificado(QStringLiteral("nfe"));
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(centro->avisosServico->lblInfoCertificado->Caption().isEmpty());
}
