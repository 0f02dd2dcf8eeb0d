#pragma once

// The document-manager centre on company 1 at a simulator on loopback, shared by the suites of
// its NF-e, CT-e and printing roads.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "InsurerSimulator.h"
#include "LoopbackCertificates.h"
#include "ScreenScript.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "integrations/IProgressoCentroGerenciador.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/net/TIdHTTP.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

#include "QtPrinters.h"

namespace managertest {

// A password the cookie must carry encoded: "&" and "#" would otherwise cut the login.
inline const QString kSenhaServico = QStringLiteral("Mgr&#26");
inline const QString kSenhaCertificado = QStringLiteral("s3nh@-A1");

inline bool validoNoEsquema(const QString& xml, const QString& esquema, const QString& pasta, QString& saida) {
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("documento.xml"));
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    f.close();
    QProcess lint;
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), esquema, arquivo});
    lint.waitForFinished(30000);
    saida = QString::fromUtf8(lint.readAll());
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

// An insurer on loopback for the demo's insurer 1: while it lives, the settings file names it and
// the insurer row registers through its web service with its login.
class SeguradoraDeTeste {
public:
    explicit SeguradoraDeTeste(hostsim::HostDb& db) {
        QFile f(ini.filePath(QStringLiteral("kevra_mdfe.ini")));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("the insurer's settings file cannot be written");
        f.write("[Integracoes]\nSeguroATMEndereco=" + QByteArray::fromStdString(seguradora.url()) + "\n");
        f.close();
        InstallationSettings::setFileName(f.fileName());
        db.exec(
            "UPDATE KEVRA_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 1, CODIGO_ATM = 'ATM-77', USUARIO_WEB_SERVICE = "
            "'kevra.seguro', SENHA_WEB_SERVICE = 's3gur0' WHERE ID_SEGURADORA = 1");
    }
    ~SeguradoraDeTeste() { InstallationSettings::setFileName(QString()); }
    SeguradoraDeTeste(const SeguradoraDeTeste&) = delete;
    SeguradoraDeTeste& operator=(const SeguradoraDeTeste&) = delete;

    hostsim::InsurerSimulator seguradora{"kevra.seguro", "s3gur0", "ATM-77"};

private:
    QTemporaryDir ini;
};

// Company 1 on the document manager (messenger "M") at a simulator that signs with the
// company's certificate; notes 101 and 102 in typing and trip 30 with its CT-e, as the demo
// seeds them.
class ManagerNotasConhecimentos : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pasta = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(pasta->path(), kSenhaCertificado);
    }
    static void TearDownTestSuite() { delete pasta; }

    // What a suite's service needs besides the company's login and certificate.
    virtual void ajustarServico(hostsim::DocumentManagerSimulator::Options&) {}

    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenhaServico;
        o.certificado = certs.clientPkcs12;
        o.senhaCertificado = kSenhaCertificado;
        ajustarServico(o);
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                    "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = '%2', EDOC_DELIMITADOR = '|', "
                    "VERSAO_CTE_MODAL = '4.00' WHERE CODIGO_EMPRESA = 1")
                    .arg(servico->start())
                    .arg(kSenhaServico));
        form = TForm::Create<TF_eDoc>(Application);
        guarda = form;
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }

    // The NF-e page with the company's connection, notes ids ticked.
    TQuery* paginaNFe(const QList<int>& ids, int empresa = 1) {
        form->PageControl1->setActivePage(form->paginaNFe->TabSheetNFe);
        form->Q_Parametros->Close();
        form->Q_Parametros->ParamByName("CODIGO_EMPRESA")->SetAsInteger(empresa);
        form->Q_Parametros->Open();
        form->configurarConexaoManager(QString());
        form->carregarModosNFe();
        form->caixaModo.comboModo->setItemIndex(0);
        LimpaClausulaIn(1);
        for (int id : ids)
            InsereClausulaIn(1, id);
        form->paginaNFe->Q_NFeSelecionada->Close();
        form->paginaNFe->Q_NFeSelecionada->Open();
        return form->paginaNFe->Q_NFeSelecionada;
    }
    // The trip page for the trip (30 by default), as its entry leaves it.
    void paginaViagem(int viagem = 30) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, viagem);
        form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
        form->paginaCTe->TabSheetViagem->setTabVisible(true);
        form->paginaCTe->Q_Viagem->Close();
        form->paginaCTe->Q_Viagem->Open();
        form->configurarConexaoManager(form->paginaCTe->Q_Viagem->FieldByName("CNPJ")->AsString());
        form->paginaCTe->carregarModosCTe();
        form->caixaModo.comboModo->setItemIndex(0);
    }
    QVariant nota(const char* coluna, int id) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %2")
                             .arg(QLatin1String(coluna))
                             .arg(id));
    }
    QVariant cte(const char* coluna, int id) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_FIS.CTE WHERE ID_CTE = %2").arg(QLatin1String(coluna)).arg(id));
    }
    QString log() { return form->RichProgresso->Lines().join('\n'); }
    QList<hostsim::DocumentManagerSimulator::Requisicao> pedidos(const QString& caminho) {
        QList<hostsim::DocumentManagerSimulator::Requisicao> saida;
        for (const auto& r : servico->requisicoes())
            if (r.caminho == caminho)
                saida << r;
        return saida;
    }
    void enviarNotas() {
        TRetornoManager ultimo;
        form->paginaNFe->enviarLoteNFe(paginaNFe({101, 102}), ultimo);
    }

    // Romaneio 9001's notes sent through the service, then its page with those ticked.
    void romaneioComNotas(const QList<int>& enviadas, const QList<int>& ticadas) {
        TRetornoManager r;
        form->paginaNFe->enviarLoteNFe(paginaNFe(enviadas), r);
        for (int id : enviadas)
            ASSERT_EQ(nota("SITUACAO", id).toString(), "A") << log().toStdString();
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 9001);
        form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
        form->paginaNFe->Q_Romaneio->Close();
        form->paginaNFe->Q_Romaneio->Open();
        marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", ticadas);
    }
    // "Cancela" of the page shown, confirmed, the reasons dialog left by "Sair" with the
    // justification given; whether both were asked.
    bool cancelarPelaPagina(const QString& justificativa) {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
        script.expectModal<TF_eDocCancelamento>([&](TF_eDocCancelamento* d) {
            d->MemoJustificativaCancelamento->setText(justificativa);
            d->B_Sair->Click();
        });
        form->cancelarFacade();
        return script.satisfied();
    }
    // Ticks exactly the rows of the list whose id column holds one of ids.
    static void marcar(TQuery* lista, const char* coluna, const QList<int>& ids) {
        for (lista->First(); !lista->Eof(); lista->Next()) {
            lista->Edit();
            lista->FieldByName("SEL")->SetAsInteger(ids.contains(lista->FieldByName(coluna)->AsInteger()) ? 1 : 0);
            lista->Post();
        }
    }
    static inline QTemporaryDir* pasta = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    hostsim::HostDb db;
    TF_eDoc* form = nullptr;
    QPointer<TF_eDoc> guarda;
};

}  // namespace managertest
