/*
 * Wires the native centre together and holds the helpers its document kinds share. The constructor
 * creates the fiscal components for MDF-e, NF-e and CT-e, makes the form the transport of its
 * pages and registers it for number invalidation and bank slips; the destructor withdraws those
 * registrations. FormCreate then loads printers and polling settings. The helpers serve requests
 * made later: the recipients' query, the mail settings taken from its rows and the text of a
 * service status.
 */
#include "edoc/native/U_eDoc_Nativo.h"

#include <memory>

#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TEmailSettings.h"
#include "platform/os/Folders.h"
#include "platform/os/Printers.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

TF_eDoc_Nativo::TF_eDoc_Nativo(TComponent* owner) : TF_eDocCentro(owner) {
    Name = QStringLiteral("F_eDoc_Nativo");
    // Other screens reach the centre through this global, which holds the instance created last.
    F_eDoc_Nativo = this;
    // The point of sale's rules of this centre: REJEITADA is resolvable and "150" in the motive
    // reads as authorised.
    pdv->nativo = true;
    paginaNFe->desenhaBoletosPendentes = true;
    // "Gerar Boleto" is this centre's: with the other operations wherever they show.
    btnGerarBoleto->setVisible(true);
    paginaNFe->transporte = this;
    IInutilizacaoNFe::registrar(this);
    boletos::RegistrarCentro(boletos::Centro::Nativo, this);
    spdMDFe = new TspdMDFe(this);
    spdMDFe->Name = QStringLiteral("spdMDFe");
    paginaMDFe->transporte = this;
    paginaCTe->transporte = this;
    paginaDFe->transporte = this;
    avisosServico->transporte = this;
    spdNFe = new TspdNFe(this);
    spdNFe->Name = QStringLiteral("spdNFe");
    spdCTe = new TspdCTe(this);
    spdCTe->Name = QStringLiteral("spdCTe");
    paginaCTe->averbacao = std::make_shared<TAverbacaoSeguroIntegracao>();
    paginaCTe->carregarModosNFe = [this] { carregarModosNFe(); };
    // These functions look at the component when they are called, so the CT-e page sees the mode
    // and state in force at that moment, not those at creation.
    paginaCTe->componenteCTeEmContingencia = [this] { return spdCTe->ModoOperacao != TspdCTe::moNormal; };
    paginaCTe->ufComponenteCTe = [this] { return spdCTe->UF; };
    paginaCTe->componenteMDFeEmContingencia = [this] { return spdMDFe->ModoOperacao != moNormal; };
    paginaCTe->componenteNFeEmContingencia = [this] { return spdNFe && spdNFe->ModoOperacao != TspdNFe::moNormal; };
    // Without a DANFE template of its own the company uses the NF-e component's.
    Q_Parametros->AfterOpen = [this](TDataSet* d) {
        Q_ParametrosAfterOpen(d);
        // The shared handler runs first, so this test sees the path it leaves; the component's
        // template folder is used just when that path is empty.
        if (Caminho_RTM.isEmpty())
            Caminho_RTM = spdNFe->DiretorioTemplates + QStringLiteral("Danfe/retrato.rtm");
    };
}

// What every centre does at creation, then this centre's own settings: its printer box, the
// receipt polling of an NF-e lot and the printer the user chose last.
void TF_eDoc_Nativo::FormCreate(TObject* Sender) {
    TF_eDocCentro::FormCreate(Sender);

    TPreferenciaImpressao& preferencia = *preferenciaImpressao;
    preferencia.cmbImpressoras->Clear();
    const QStringList impressoras = os::Printers::names();
    for (const QString& nome : impressoras)
        preferencia.cmbImpressoras->AddItem(nome);
    // A blank entry closes the list so that no printer can be chosen; with no printers installed
    // the box stays empty.
    if (!impressoras.isEmpty())
        preferencia.cmbImpressoras->AddItem(QString());

    // Receipt polling of an NF-e lot. A value that is not a number stops the creation with the
    // conversion error; a missing one is written back with its default so the file shows it.
    TIniFile config(os::hostProgramFolder() + QStringLiteral("/nfeConfig.ini"));
    // Reads one setting into destino and tells whether it was missing. "3000" gives 3000 and
    // false; an absent or blank value gives the default and true, which asks for the write further
    // down.
    auto lerInteiro = [&config](const QString& chave, const QString& padrao, int& destino) {
        QString valor;
        // The try covers the reading alone: a file that cannot be read counts as a missing value,
        // while the conversion error of StrToInt below still gets out.
        try {
            valor = config.ReadString(QStringLiteral("NFe"), chave, QString());
        } catch (const Exception&) {
            valor.clear();
        }
        const bool ausente = valor.trimmed().isEmpty();
        destino = StrToInt(ausente ? padrao : valor);
        return ausente;
    };
    // Both values are read before either is written, so a bad number in the second leaves the file
    // untouched.
    const bool semIntervalo =
        lerInteiro(QStringLiteral("IntervaloConsulta"), QStringLiteral("5000"), FIntervaloConsultaSefaz);
    const bool semTentativas = lerInteiro(QStringLiteral("NumeroTentativas"), QStringLiteral("2"), FNumeroTentativas);
    try {
        if (semIntervalo)
            config.WriteString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta"), QStringLiteral("5000"));
        if (semTentativas)
            config.WriteString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas"), QStringLiteral("2"));
    } catch (const Exception&) {
        // A folder the user cannot write to keeps the defaults in memory only.
    }

    // The last printer is kept in another file, in the temporary folder. Failing to read it is no
    // reason to stop the creation: the name is just left empty.
    try {
        TIniFile edoc(GetNomeDiretorioTemp() + QStringLiteral("eDOC.ini"));
        preferencia.FNomeImpressora = edoc.ReadString(QStringLiteral("NFe"), QStringLiteral("Printer"), QString());
    } catch (const Exception&) {
        preferencia.FNomeImpressora.clear();
    }
    // Comes last because it needs both the filled box and the preferred name.
    preferencia.selecionarImpressoraPreferida();
}

// The consumer-note component may never have been made; deleting null does nothing. The slip
// registration and the global are released only if they still refer to this form, because a newer
// centre may have replaced it in them.
TF_eDoc_Nativo::~TF_eDoc_Nativo() {
    delete spdNFCe;
    IInutilizacaoNFe::retirar(this);
    if (boletos::CentroRegistrado(boletos::Centro::Nativo) == this)
        boletos::RegistrarCentro(boletos::Centro::Nativo, nullptr);
    if (F_eDoc_Nativo == this)
        F_eDoc_Nativo = nullptr;
}

// With contingencia false the requested text is ignored: asking for "SCAN" without the component
// entering contingency is answered "Normal".
TRespostaModo TF_eDoc_Nativo::respostaModoComponente(const QString& modo, bool contingencia) {
    TRespostaModo r;
    r.contingencia = contingencia;
    r.nome = contingencia ? modo : QStringLiteral("Normal");
    return r;
}

bool TF_eDoc_Nativo::PaginaNFeVisivel() const {
    return paginaNFe->ativa();
}

bool TF_eDoc_Nativo::PaginaNFSeVisivel() const {
    return paginaNFSe->ativa();
}

// The returned query stays owned by Q_email. The next call, for an NF-e or a CT-e, replaces and
// destroys it, so callers must neither delete the pointer nor keep it.
TQuery* TF_eDoc_Nativo::enderecosEmailEntidade(double id_entidade, double codigo_empresa) {
    Q_email = NovaConsulta({
        QStringLiteral("select distinct EE.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,"),
        QStringLiteral("       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"),
        QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL EE"),
        QStringLiteral("  join KEVRA_NFE.PARAMETROS P on P.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral(" where EE.TIPO = 'FA' and EE.ID_ENTIDADE = :id_entidade"),
        QStringLiteral(" order by EE.EMAIL"),
    });
    Q_email->Name = QStringLiteral("Q_email");
    Q_email->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigo_empresa);
    Q_email->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    Q_email->Open();
    return Q_email.get();
}

// Works on the query's current row and does not move it; the caller walks the addresses.
void TF_eDoc_Nativo::configurarEmail(TEmailSettings& settings, TQuery* endereco, const TEmailDocumento& email) {
    settings.ServidorSmtp = endereco->FieldByName(QStringLiteral("SERVIDOR_SMTP"))->AsString();
    settings.Porta = endereco->FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
    settings.EmailRemetente = endereco->FieldByName(QStringLiteral("EMAIL_REMETENTE"))->AsString();
    settings.Usuario = endereco->FieldByName(QStringLiteral("USUARIO_AUT_SMTP"))->AsString();
    settings.Senha = endereco->FieldByName(QStringLiteral("SENHA_EMAIL"))->AsString();
    settings.EmailDestinatario = endereco->FieldByName(QStringLiteral("EMAIL"))->AsString();
    // Copies are cleared so that none left from an earlier message goes out with this one.
    settings.CC.clear();
    settings.CCo.clear();
    settings.Assunto = email.assunto;
    settings.Mensagem = email.mensagem;
}

// Runs the request and reads its reply inside one try, so a failure in either becomes the same
// fixed text.
QString TF_eDoc_Nativo::textoStatusServico(const std::function<QString()>& consultar, bool* emOperacao) {
    // Set to false first, so that a failed request also reports the service as not in operation.
    if (emOperacao)
        *emOperacao = false;
    try {
        TRetornoManager retorno;
        LerRetornoSefazSimples(consultar(), retorno);
        // The reader leaves the raw status code in situacao: "107" gives the fixed text and true,
        // any other code gives the authority's own reason and false.
        const bool operando = retorno.situacao == QLatin1String("107");
        if (emOperacao)
            *emOperacao = operando;
        return operando ? QStringLiteral("Serviço em operação") : retorno.descricaoRetorno;
    } catch (...) {
        return QStringLiteral("Não foi possível verificar o status do serviço");
    }
}
