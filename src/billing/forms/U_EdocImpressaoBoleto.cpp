/*
 * Produces bank slips for receivable titles. The constructor builds the queries and FormCreate
 * keeps clean copies of the two title texts. GerenciarGeracaoBoleto turns an operation into codes
 * for GerarBoleto, which walks the title query and, per row, reuses a stored slip or numbers,
 * fills, exports, stores and announces a new one. B_ImpressaoLaserClick is a second road that only
 * previews or prints. The helpers share the current row of Q_Impressao_Boleto_Laser and the one
 * slip title cbBoleto, so the query must be open on the right row before they are called.
 */
#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "billing/forms/CamposBoleto.h"

#include "billing/forms/CentroBoleto.h"
#include "billing/forms/U_EdocImpressaoBoletoSQL.h"
#include "billing/forms/U_MensagemNossoNumero.h"
#include "billing/forms/U_ValidacaoHomologacaoBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/AutomationObject.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;
bool EmailAusenteAvisado = false;

using boletos::campo;
using boletos::dataCampo;
using boletos::numero;
using boletos::texto;

namespace {

// Makes a query on the main database, owned by the given component. The SQL property is a list of
// lines, hence the split; without a text the SQL is left for the caller to fill in later.
TQuery* consulta(TComponent* dono, const char* nome, const QString& sql = QString()) {
    auto* q = new TQuery(dono);
    q->Name = QString::fromLatin1(nome);
    q->DatabaseName = QStringLiteral("Data_Base");
    if (!sql.isEmpty())
        q->SQL = sql.split(QLatin1Char('\n'));
    return q;
}

}  // namespace

// Gives the title queries their texts here because FormCreate, attached at the end as the OnCreate
// handler, copies them.
TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(TComponent* owner) : TFilter(owner) {
    Name = QStringLiteral("F_eDocImpressaoBoleto");
    F_eDocImpressaoBoleto = this;
    setCaption(QStringLiteral("Detalhe Nota Faturada"));
    B_OK->setVisible(false);
    B_Cancela->setVisible(false);

    Q_Impressao_Boleto_Laser = consulta(this, "Q_Impressao_Boleto_Laser");
    Q_Impressao_Boleto_Laser->SQL = boletos::SqlBoletoLaser();
    Q_Impressao_Boleto_Avulsa_Laser = consulta(this, "Q_Impressao_Boleto_Avulsa_Laser");
    Q_Impressao_Boleto_Avulsa_Laser->SQL = boletos::SqlBoletoAvulso();
    Q_Parametros = consulta(this, "Q_Parametros",
                            QStringLiteral("SELECT VALOR_MINIMO_BOLETO, TAXA_ADICIONAL, DESCONTO_ABATIMENTO_BOLETO"
                                           " FROM KEVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa"));
    Q_ParametrosFinanceiro = consulta(
        this, "Q_ParametrosFinanceiro",
        QStringLiteral("SELECT IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_COBREBEMX FROM KEVRA_FIN.PARAMETROS"
                       " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // The company whose data is read can differ from the one asked for. Under the calculation
    // method "METODO_E", company 1 reads company 3 and company 2 reads company 4, while company 5
    // reads itself; under another method each company reads itself. MAX keeps the subquery at one
    // row, and a null method falls to the ELSE branch.
    Q_DadosCedente = consulta(
        this, "Q_DadosCedente",
        QStringLiteral(
            "SELECT E.RAZAO_SOCIAL CEDENTE, E.CGC, E.ENDERECO, E.CEP, E.BAIRRO, E.CIDADE, E.UF"
            " FROM KEVRA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = (SELECT CASE WHEN MAX(C.CALCULO_FATURAMENTO) ="
            " 'METODO_E' THEN DECODE(:EMPRESA, 1, 3, 2, 4, :EMPRESA) ELSE :EMPRESA END FROM KEVRA.CONFIG_KEVRA C)"));
    // Folds two accounts into a single row. The first half of the union fills the default columns
    // and the second the correspondent ones, each leaving NULL in the other's place; MAX skips the
    // NULLs and so merges both. As an aggregate without grouping it returns one row even when
    // neither account is found, with NULL in the columns. POSTO_AGENCIA comes from the default
    // account's agency alone.
    Q_AgenciaBoleto = consulta(
        this, "Q_AgenciaBoleto",
        QStringLiteral(
            "SELECT MAX(CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT, MAX(DIGITO_AGENCIA_DEFAULT) "
            "DIGITO_AGENCIA_DEFAULT,\n"
            "       MAX(NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT, MAX(DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,\n"
            "       MAX(PREFIXO_DEFAULT) PREFIXO_DEFAULT,\n"
            "       MAX(CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE,"
            " MAX(DIGITO_AGENCIA_CORRESPONDENTE) DIGITO_AGENCIA_CORRESPONDENTE,\n"
            "       MAX(NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE,"
            " MAX(DIGITO_CONTA_CORRESPONDENTE) DIGITO_CONTA_CORRESPONDENTE,\n"
            "       MAX(PREFIXO_CORRESPONDENTE) PREFIXO_CORRESPONDENTE, MAX(POSTO_AGENCIA) POSTO_AGENCIA\n"
            "  FROM (SELECT A.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, A.DIGITO_AGENCIA DIGITO_AGENCIA_DEFAULT,"
            " C.CONTA_CORRENTE NUMERO_CONTA_DEFAULT, C.DIGITO_CONTA_CORRENTE DIGITO_CONTA_DEFAULT,"
            " C.PREFIXO_BOLETO PREFIXO_DEFAULT, NULL CODIGO_AGENCIA_CORRESPONDENTE, NULL DIGITO_AGENCIA_CORRESPONDENTE,"
            " NULL NUMERO_CONTA_CORRESPONDENTE, NULL DIGITO_CONTA_CORRESPONDENTE, NULL PREFIXO_CORRESPONDENTE,"
            " A.POSTO_AGENCIA\n"
            "          FROM KEVRA_FIN.CONTA_CORRENTE C JOIN KEVRA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = "
            "C.SEQUENCIAL_AGENCIA\n"
            "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
            "        UNION ALL\n"
            "        SELECT NULL, NULL, NULL, NULL, NULL, A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, C.CONTA_CORRENTE,"
            " C.DIGITO_CONTA_CORRENTE, C.PREFIXO_BOLETO, NULL\n"
            "          FROM KEVRA_FIN.CONTA_CORRENTE C JOIN KEVRA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = "
            "C.SEQUENCIAL_AGENCIA\n"
            "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE) X"));
    // The account's own observation is used only when its switch is 1; otherwise the bank's is
    // taken and the variables flag becomes 0. The left join keeps the bank's row when the account
    // is missing.
    Q_Observacao_Banco = consulta(
        this, "Q_Observacao_Banco",
        QStringLiteral(
            "SELECT CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 THEN C.OBSERVACAO_BOLETO ELSE B.OBSERVACAO_BOLETO END"
            " OBSERVACAO_BOLETO,\n"
            "       CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 THEN NVL(C.GERAR_OBS_PADRAO_VARIAVEIS, 0) ELSE 0 END"
            " GERAR_OBS_PADRAO_VARIAVEIS\n"
            "  FROM KEVRA_FIN.BANCO B LEFT JOIN KEVRA_FIN.CONTA_CORRENTE C"
            " ON C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
            " WHERE B.CODIGO_BANCO = :BANCO"));
    Q_ParametrosCobranca = consulta(
        this, "Q_ParametrosCobranca",
        QStringLiteral(
            "SELECT QR_CODE_GERAR, QR_CODE_CLIENT_ID, QR_CODE_CLIENT_SECRET, QR_CODE_CAMINHO_CERTIFICADO,"
            " QR_CODE_CAMINHO_ARQ_KEY, QR_CODE_CHAVE_PIX, IMPRIME_BOLETO FROM KEVRA_FIN.PARAMETROS_COBRANCA"
            " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"
            " AND ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA"));
    qryDadosEmail = consulta(this, "qryDadosEmail");
    qryEntidade = consulta(this, "qryEntidade");
    qryTituloReceberBoleto = consulta(this, "qryTituloReceberBoleto");
    Q_Duplicata = consulta(this, "Q_Duplicata");
    DS_Duplicata = new TDataSource(this);
    DS_Duplicata->SetDataSet(Q_Duplicata);
    ppRpDuplicata = new TppReport(this);
    criarDuplicata();
    cbBoleto = new TcbTitulo(this);

    b_Sair = framework::addButton(this, ToolBar1, QStringLiteral("b_Sair"), QStringLiteral("&Sair"), QString());
    b_Sair->OnClick = [this](TObject* s) { b_SairClick(s); };
    B_ImpressaoLaser = framework::addButton(this, ToolBar1, QStringLiteral("B_ImpressaoLaser"),
                                            QStringLiteral("&Impressão"), QString());
    B_ImpressaoLaser->setVisible(false);
    B_ImpressaoLaser->OnClick = [this](TObject* s) { B_ImpressaoLaserClick(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto() {
    // The global is cleared only while it still points here, so destroying an older form does not
    // disconnect a newer one.
    if (F_eDocImpressaoBoleto == this)
        F_eDocImpressaoBoleto = nullptr;
}

void TF_eDocImpressaoBoleto::FormCreate(TObject*) {
    EmailAusenteAvisado = false;
    Empresa = 0;
    ID_SERASA_PEFIN_ITEM = 0;
    Imprimir = 1;
    Faturamento = 0;
    NotaDevolucao = 0;
    // Both roads adjust markers in the query's text and append an ORDER BY to it. Each run
    // therefore starts again from these untouched copies, or the changes of one run would pile up
    // in the next.
    sql_boleto_laser = Q_Impressao_Boleto_Laser->SQL.join(QLatin1Char('\n'));
    sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->SQL.join(QLatin1Char('\n'));
    Metodo_Faturamento = VarToStr(BuscaConfiguracao(QStringLiteral("calculo_faturamento")));
    Calculo_Mora = VarToStr(BuscaConfiguracao(QStringLiteral("calculo_mora")));
    Calculo_Multa = VarToStr(BuscaConfiguracao(QStringLiteral("calculo_multa")));
}

void TF_eDocImpressaoBoleto::FormShow(TObject*) {
    ObservacaoDiasProtesto = 0;
}

void TF_eDocImpressaoBoleto::b_SairClick(TObject*) {
    Close();
}

// Does not return to its caller: title-screen mode gets an exception carrying the text, and
// otherwise the user sees the message and Abort ends the work silently. Callers rely on this and
// go on to read the row without a test of their own.
void TF_eDocImpressaoBoleto::recusar(const QString& mensagem) {
    if (ImpressaoBoletoPelaTelaTituloReceber)
        throw Exception(mensagem);
    MessageDlg(mensagem, mtError, mbOK);
    Abort();
}

namespace {

// True when the given centre is registered, showing, and has one of its two note pages visible. A
// centre that was never registered counts as not showing.
bool paginaNotas(boletos::Centro c) {
    ICentroBoleto* centro = boletos::CentroRegistrado(c);
    return centro && centro->CentroExibindo() && (centro->PaginaNFeVisivel() || centro->PaginaNFSeVisivel());
}

bool centroExibindo(boletos::Centro c) {
    ICentroBoleto* centro = boletos::CentroRegistrado(c);
    return centro && centro->CentroExibindo();
}

}  // namespace

// Translates the operation into the origin and operation codes. The starting pair is "A" and "N",
// which opEnviar keeps; opVisualizar changes the operation to "I", and also the origin to "M" when
// a showing centre has its NFS-e page visible. The run uses today's date and value option 0, and
// never asks for regeneration.
bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel,
                                                    bool SomenteGerado) {
    QString origem = QStringLiteral("A");
    QString operacao = QStringLiteral("N");
    if (Operacao == opVisualizar) {
        operacao = QStringLiteral("I");
        for (boletos::Centro c : {boletos::Centro::Manager, boletos::Centro::Nativo}) {
            ICentroBoleto* centro = boletos::CentroRegistrado(c);
            if (centro && centro->CentroExibindo() && centro->PaginaNFSeVisivel())
                origem = QStringLiteral("M");
        }
    }
    return GerarBoleto(origem, operacao, 0, Date(), QString(), false, Enviar, SomenteLinhaDigitavel, SomenteGerado);
}

// The direct print's test: a centre exists (shown or not) with its NF-e page visible.
bool TF_eDocImpressaoBoleto::paginaNFeExiste() const {
    ICentroBoleto* centro = boletos::CentroRegistrado(boletos::Centro::Manager);
    // The native centre is consulted only when no manager centre is registered. A registered
    // manager with its page hidden gives false, even if the native centre's page is visible.
    if (!centro)
        centro = boletos::CentroRegistrado(boletos::Centro::Nativo);
    return centro && centro->PaginaNFeVisivel();
}

void TF_eDocImpressaoBoleto::selecionarTexto() {
    // The note-bound text serves while a centre shows its notes.
    bool avulso;
    // The first showing centre decides alone. If the manager centre is showing another page, the
    // plain text is chosen and the native centre is not asked.
    if (centroExibindo(boletos::Centro::Manager))
        avulso = paginaNotas(boletos::Centro::Manager);
    else if (centroExibindo(boletos::Centro::Nativo))
        avulso = paginaNotas(boletos::Centro::Nativo);
    else
        avulso = false;
    Q_Impressao_Boleto_Laser->SQL = (avulso ? sql_boleto_avulso : sql_boleto_laser).split(QLatin1Char('\n'));
}

// Has the database package assign the title's number, then reads it back from the title. The call
// itself returns no value, so the lookup has to follow it.
QString TF_eDocImpressaoBoleto::GeraNossoNumero() {
    TDatabase* db = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    const QVariant titulo = campo(Q_Impressao_Boleto_Laser, "SEQUENCIAL_TITULO_RECEBER")->Value();
    // StartTransaction is called only when no transaction is running.
    if (!db->InTransaction())
        db->StartTransaction();
    try {
        auto q =
            NovaConsulta({QStringLiteral("BEGIN KEVRA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO("
                                         ":p_sequencial_titulo_receber); END;")});
        q->ParamByName(QStringLiteral("p_sequencial_titulo_receber"))->SetAsFloat(titulo.toDouble());
        q->ExecSQL();
        db->Commit();
    } catch (...) {
        // The failure may already have ended the transaction, so the rollback is conditional; the
        // exception still reaches the caller.
        if (db->InTransaction())
            db->Rollback();
        throw;
    }
    return VarToStr(BuscaValor(QStringLiteral("KEVRA_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"),
                               QStringLiteral("sequencial_titulo_receber"), QString(), titulo));
}

void TF_eDocImpressaoBoleto::pixGuardado(double SequencialTitulo) {
    // No location is created here: only a stored slip's code is drawn, never an earlier title's.
    cbBoleto->QRCodePix = TQrCodePIX();
    // The newest row comes first and is the only one read. If its copy-and-paste text is blank,
    // the code stays empty even when an older row has one.
    auto q =
        NovaConsulta({QStringLiteral("SELECT QR_CODE_COPIA_COLA, QR_CODE_ID_LOCATION, QR_CODE_LOCATION, "
                                     "QR_CODE_ID_TX FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"
                                     " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO"
                                     " ORDER BY ID_TITULO_RECEBER_BOLETO DESC")});
    q->ParamByName(QStringLiteral("SEQ_BOLETO"))->SetAsFloat(SequencialTitulo);
    q->Open();
    if (q->IsEmpty() || Trim(q->FieldByName(QStringLiteral("QR_CODE_COPIA_COLA"))->AsString()).isEmpty())
        return;
    TQrCodePIX& pix = cbBoleto->QRCodePix;
    pix.QrCode = q->FieldByName(QStringLiteral("QR_CODE_COPIA_COLA"))->AsString();
    pix.idLocation = q->FieldByName(QStringLiteral("QR_CODE_ID_LOCATION"))->AsString();
    pix.Location = q->FieldByName(QStringLiteral("QR_CODE_LOCATION"))->AsString();
    pix.IdTX = q->FieldByName(QStringLiteral("QR_CODE_ID_TX"))->AsString();
    // Turns the drawing on even where the caller has just set it to 0 for a title without charge
    // settings.
    cbBoleto->EmissaoQrCode.Gerar = 1;
}

// One stored row is enough, whatever it contains; the path and the code in it are not looked at.
bool TF_eDocImpressaoBoleto::ExisteBoletoTitulo(double SequencialTitulo) {
    auto q =
        NovaConsulta({QStringLiteral("SELECT 1 FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"
                                     " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO")});
    q->ParamByName(QStringLiteral("SEQ_BOLETO"))->SetAsFloat(SequencialTitulo);
    q->Open();
    return !q->IsEmpty();
}

// Reads both account keys from the current title row. A title without a correspondent account
// passes a null key, which matches nothing, so the correspondent columns come back NULL.
void TF_eDocImpressaoBoleto::abrirAgencia() {
    Q_AgenciaBoleto->Close();
    Q_AgenciaBoleto->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        ->SetValue(campo(Q_Impressao_Boleto_Laser, "SEQ_CONTA_CORRENTE_DEFAULT")->Value());
    Q_AgenciaBoleto->ParamByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"))
        ->SetValue(campo(Q_Impressao_Boleto_Laser, "SEQ_CONTA_CORRESPONDENTE")->Value());
    Q_AgenciaBoleto->Open();
}

// Reopens a one-parameter query for the current title row, copying the named column into the
// parameter. The value goes over as a variant, so no number or text conversion is forced on it.
void TF_eDocImpressaoBoleto::reabrir(TQuery* consulta, const char* parametro, const char* coluna) {
    consulta->Close();
    consulta->ParamByName(QString::fromLatin1(parametro))->SetValue(campo(Q_Impressao_Boleto_Laser, coluna)->Value());
    consulta->Open();
}

// Needs sequencial_conta to be set already. It uses that field and not the row's default account,
// because a correspondent bank's account may have taken its place.
void TF_eDocImpressaoBoleto::abrirParametrosCobranca() {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    Q_ParametrosCobranca->Close();
    Q_ParametrosCobranca->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(campo(Q, "EMPRESA_LOCAL")->Value());
    Q_ParametrosCobranca->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))->SetAsFloat(sequencial_conta);
    Q_ParametrosCobranca->ParamByName(QStringLiteral("ID_ESPECIE_COBRANCA"))
        ->SetValue(campo(Q, "id_especie_cobranca")->Value());
    Q_ParametrosCobranca->Open();
}

// Looks at the current row only. Both roads call it right after First, so it is the first title
// that is tested, before the loop starts.
void TF_eDocImpressaoBoleto::verificarBancoEConta() {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    if (campo(Q, "CODIGO_BANCO")->IsNull())
        recusar(QStringLiteral("O título referente a nota ") + campo(Q, "nota_saida")->AsString() +
                QStringLiteral(" não esta relacionado a nenhum banco!"));
    if (campo(Q, "Conta_Corrente_Default")->IsNull())
        recusar(QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
}

// Tries to install the components when either library does not load. If that throws, title-screen
// mode passes the problem on as an exception, while otherwise the user is told and the run
// continues, unlike with recusar.
void TF_eDocImpressaoBoleto::verificarComponentesPDF() {
    try {
        if (!DLLCarregavel(QStringLiteral("PDFSplitMerge.DLL")) || !DLLCarregavel(QStringLiteral("pdfkit.dll")))
            InstalaComponentesPDF(false);
    } catch (const Exception&) {
        const QString m = QStringLiteral(
            "É necessário Registrar as Dlls PDFSplitMerge.DLL e pdfkit.dll! Por favor, contacte o Setor de T.I. ");
        if (ImpressaoBoletoPelaTelaTituloReceber)
            throw Exception(m);
        MessageDlg(m, mtError, mbOK);
    }
}

// Loads everything a new slip needs from the current row, in a fixed order: title and bank, agency
// data, the title's number, the bank and account that issue the slip, and then the charge
// settings, which are looked up by that account. With reusarGuardado a title that already has a
// stored slip keeps its number.
void TF_eDocImpressaoBoleto::prepararNovoBoleto(bool reusarGuardado) {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    Seq_Titulo = campo(Q, "SEQUENCIAL_TITULO_RECEBER")->AsFloat();
    Codigo_Banco = campo(Q, "CODIGO_BANCO")->AsFloat();
    Banco_Correspondente = campo(Q, "BANCO_CORRESPONDENTE")->Value();
    conta_correspondente = campo(Q, "seq_conta_correspondente")->Value();
    abrirAgencia();
    // A new number for a title whose slip is stored (and maybe mailed) would give one debt two
    // bar codes: that slip's number is kept.
    if (reusarGuardado && ExisteBoletoTitulo(Seq_Titulo))
        NumeroBoletoTitulo =
            VarToStr(BuscaValor(QStringLiteral("KEVRA_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"),
                                QStringLiteral("sequencial_titulo_receber"), QString(), Seq_Titulo));
    else
        NumeroBoletoTitulo = GeraNossoNumero();
    // A correspondent bank replaces the title's own for the number range and the charge settings.
    // With bank 10 and correspondent 20, banco_NN becomes 20 and the account is
    // seq_conta_correspondente; without a correspondent, they are 10 and the default account.
    // Codigo_Banco stays 10 in both cases.
    if (!Banco_Correspondente.isNull()) {
        banco_NN = Banco_Correspondente.toDouble();
        sequencial_conta = conta_correspondente.toDouble();
    } else {
        banco_NN = Codigo_Banco;
        sequencial_conta = campo(Q, "seq_conta_corrente_default")->AsFloat();
    }
    abrirParametrosCobranca();

    // The range warning only tells the user; the road goes on whatever it answers.
    CheckNossoNumeroRange(banco_NN, sequencial_conta);

    // Without a settings row the print type is 0, since there is no field to read.
    cbBoleto->TipoImpressaoBoleto =
        Q_ParametrosCobranca->IsEmpty() ? 0 : campo(Q_ParametrosCobranca, "IMPRIME_BOLETO")->AsInteger();
}

// Opens the titles selected by the origin, checks the run once, then decides for each title
// whether its stored slip serves or a new one is made. Listed paths are collected for one print at
// the end. The result reflects notifications and that last print, while refusals leave by
// exception.
bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor,
                                         TDateTime DataBase, const QString& Justificativa, bool regerar, bool Enviar,
                                         bool SomenteLinhaDigitavel, bool SomenteGerado) {
    bool resultado = true;
    QStringList boletos;
    QStringList mensagemInstrucao;
    bool imprimirNoFim = false;
    bool listado = false;
    bool enviar = false;
    TQuery* Q = Q_Impressao_Boleto_Laser;

    // Preparation.
    Q->Close();
    Q->SQL.clear();
    VDivergenciaHomologacao = false;
    selecionarTexto();
    // Both criteria are first adjusted with false and then the origin's own with true, so only one
    // selection applies: CRITERIO-01 for origin "A", CRITERIO-00 for the others.
    AjustaMarcadoresSQL(Q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    AjustaMarcadoresSQL(
        Q, {Origem == QLatin1String("A") ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
    // Origin "A" sorts by note first, which keeps the titles of one note together in the output.
    Q->SQL << (Origem == QLatin1String("A") ? QStringLiteral(" ORDER BY t.nota_saida, t.sequencial_titulo_receber ")
                                            : QStringLiteral(" ORDER BY t.sequencial_titulo_receber "));
    // The parameters are set once the text is complete, because they belong to the statement built
    // above.
    Q->ParamByName(QStringLiteral("DATA_BASE"))->SetAsDateTime(DataBase);
    Q->ParamByName(QStringLiteral("OPCAO_VALOR"))->SetAsInteger(OpcaoValor);
    Q->Open();
    Q->First();

    // Run checks.
    if (Q->IsEmpty())
        recusar(QStringLiteral("Não há boletos a serem impressos!"));
    // A supplier authorisation code on the first title skips the bank and account check.
    if (Trim(campo(Q, "SUPPLIER_CODIGO_AUTORIZACAO")->AsString()).isEmpty())
        verificarBancoEConta();
    verificarComponentesPDF();
    reabrir(Q_ParametrosFinanceiro, "CODIGO_EMPRESA", "codigo_empresa");
    reabrir(Q_Parametros, "codigo_empresa", "codigo_empresa");
    reabrir(Q_DadosCedente, "EMPRESA", "EMPRESA_LOCAL");

    for (; !Q->Eof(); Q->Next()) {
        const double titulo = campo(Q, "SEQUENCIAL_TITULO_RECEBER")->AsFloat();
        // One title that is not approved ends the whole run, not just its own turn; titles before
        // it have already been handled. The test is waived when only the digitable line is wanted.
        if (campo(Q, "SITUACAO_APROVACAO")->AsString() != QLatin1String("A") && !SomenteLinhaDigitavel)
            recusar(
                QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de "
                               "Saída não autorizada!"));

        // Sets what happens to this title: listado puts its path on the print list, and enviar is
        // handed to the notification. A customer marked as taking no slip at invoicing gets
        // neither. With the switch at 1, a title that already has a stored slip is not listed but
        // can still be sent; with 0 it is listed as well.
        if (Origem == QLatin1String("A") && Enviar && campo(Q, "NAO_EMITE_BOLETO_FATURAMENTO")->AsInteger() == 1) {
            listado = false;
            enviar = false;
        } else if (FEnviaBoletoApenasSeNaoExistir == 1) {
            listado = !ExisteBoletoTitulo(titulo);
            imprimirNoFim = listado;
            enviar = Enviar;
        } else if (FEnviaBoletoApenasSeNaoExistir == 0) {
            listado = true;
            imprimirNoFim = true;
            enviar = Enviar;
        }

        // Cleared for each title so that agency and observation values of the previous one cannot
        // carry over.
        V_DadosAgenciaBoleto.clear();
        V_PostoAgencia.clear();
        V_ObservacaoBoleto.clear();
        // A title with a supplier authorisation is never regenerated; its stored slip is looked
        // for first.
        if (!Trim(campo(Q, "SUPPLIER_CODIGO_AUTORIZACAO")->AsString()).isEmpty())
            regerar = false;

        QString caminho;
        if (!regerar) {
            // An empty path means that no stored slip could be loaded. A loaded one is announced
            // only for operation "N"; other operations, such as "I" for viewing, just count it as
            // a success.
            caminho = carregarBoleto(titulo);
            if (!caminho.isEmpty()) {
                if (Operacao == QLatin1String("N")) {
                    if (!GerarNotificacaoEnvioBoleto(titulo, enviar)) {
                        imprimirNoFim = false;
                        resultado = false;
                    } else {
                        resultado = true;
                    }
                } else {
                    resultado = true;
                }
            }
        }

        // Regeneration always makes a new slip. Otherwise one is made only when nothing was loaded
        // and the caller did not restrict the run to stored slips: an empty path with
        // SomenteGerado true gives false and ends in the branch below that unlists the title.
        const bool novo = regerar || (caminho.isEmpty() && !SomenteGerado);
        if (novo) {
            prepararNovoBoleto();
            if (campo(Q, "UTILIZA_COBREBEMX")->AsInteger() == 1) {
                // For bank 104 the outside printer gets the number without its first character, so
                // "12345" is passed as "2345".
                if (Codigo_Banco == 104)
                    NumeroBoletoTitulo = NumeroBoletoTitulo.mid(1);
                // The outside printer prints this title and ends the run silently (the title is
                // neither stored nor mailed).
                ImprimirBoletoCobreBemX();
                Abort();
            }

            PreencherBoleto(OpcaoValor);
            // The title keeps the line's 47 digits, without the print's dots and blanks.
            QString linhaDigitavel = cbBoleto->CodigoBarra()->LinhaDigitavel();
            linhaDigitavel.removeIf([](QChar c) { return !c.isDigit(); });

            if (ImpressaoBoletoPelaTelaTituloReceber) {
                validarHomologacaoBoleto(this);
                // The stop applies outside title-screen mode only, where the check does not run.
                if (existeDivergenciaHomologacao() && !ImpressaoBoletoPelaTelaTituloReceber) {
                    MessageDlg(QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização "
                                              "homologada foi alterada!"),
                               mtError, mbOK);
                    VDivergenciaHomologacao = true;
                    if (listado)
                        boletos << caminho;
                    continue;
                }
            }

            QString copiaCola, idLocation, location, idTx, chavePix;
            // The code is created before the PDF, and its values are copied out for the stored
            // row. For titles without PIX these texts stay empty.
            if (!Q_ParametrosCobranca->IsEmpty() && campo(Q_ParametrosCobranca, "QR_CODE_GERAR")->AsInteger() == 1) {
                PreencherPix();
                const TQrCodePIX& pix = cbBoleto->GerarLocationPix();
                if (Trim(pix.QrCode).isEmpty() || Trim(pix.idLocation).isEmpty()) {
                    // The PSP's refusal goes red into the open centre's log: this title gets no
                    // slip and is not listed; the other titles and the run's answer go on.
                    const TProblemaPix& p = cbBoleto->ProblemaPix;
                    // Joins the parts of the refusal into one line: status 400 with title "a" and
                    // detail "b" reads "400 a b". Trimming removes the blank left behind when the
                    // detail is empty.
                    const QString problema =
                        p.vazio() ? QStringLiteral("o PSP não devolveu o QR code ou a location")
                                  : QStringLiteral("%1 %2 %3").arg(p.status).arg(p.title, p.detail).trimmed();
                    if (ICentroBoleto* centro = boletos::CentroAberto())
                        centro->exibirLog(QStringLiteral("Falha ao gerar o PIX do título ") + FloatToStr(titulo) +
                                              QStringLiteral(": ") + problema,
                                          clRed);
                    continue;
                }
                copiaCola = pix.QrCode;
                idLocation = pix.idLocation;
                location = pix.Location;
                idTx = pix.IdTX;
                chavePix = cbBoleto->EmissaoQrCode.ChavePIX;
            } else {
                // cbBoleto serves all titles of the run, so the switch has to be put back or a
                // previous title's setting would remain.
                cbBoleto->EmissaoQrCode.Gerar = 0;
            }

            try {
                // The PDF comes first because its path is stored with the title's row, and the row
                // is written before the notification. An exception in any of these steps leaves
                // the run, so a title whose PDF fails is neither stored nor announced.
                caminho = cbBoleto->GerarPDF(QStringLiteral("X"), Origem, mensagemInstrucao);
                GravarBoletoGerado(caminho, Origem, titulo, campo(Q, "VALOR")->AsFloat(), Justificativa, linhaDigitavel,
                                   linhasInstrucao_, localPagamento_, mensagemInstrucao, copiaCola, idLocation,
                                   location, idTx, chavePix);
                resultado = true;
                if (Origem == QLatin1String("A")) {
                    // For origin "A" a failed notification makes the result false and holds back
                    // the final print. For other origins the path is handed over directly and the
                    // answer is not used.
                    if (!GerarNotificacaoEnvioBoleto(titulo, enviar)) {
                        imprimirNoFim = false;
                        resultado = false;
                    }
                } else {
                    GerarNotificacaoEnvioBoleto(titulo, caminho, enviar);
                }
            } catch (...) {
                resultado = false;
                throw;
            }
        } else if (SomenteGerado && Trim(caminho).isEmpty()) {
            // Only stored slips were asked for and this title has none, so no empty path may enter
            // the list.
            listado = false;
        }

        if (listado)
            boletos << caminho;
    }

    // With Faturamento other than 0 nothing is printed here and the result stands as the loop left
    // it. When the print does run, its answer replaces that result.
    if (imprimirNoFim && Faturamento == 0)
        resultado = ImprimeBoletosGerados(boletos);
    return resultado;
}

// The form's second road: every title of the notes under key 9 gets a new slip with a new
// nosso número, previewed (Imprimir 0) or printed one by one; nothing is stored or mailed.
// Against the generation road:
//   query text      the note-bound one while a centre exists with its NF-e page visible
//   selection       always by note (key 9), ordered by note; server date, value option 0
//   first row       bank and default account always checked
//   per title       the financial parameters reopened; no approval, listing, sending, stored
//                   slip or regeneration rules: every row draws a new nosso número
//   beneficiary     the account's name or the company's for every bank; every code with 9
//                   digits and the bank's company code as agreement; agency data and the
//                   observation are not kept for the homologation
//   instructions    "METODO_B" without the protest line; "METODO_E" without observation gives
//                   every bank the fine, protest and payment-order lines
//   PIX             settings of any charge-settings row, no location created
//   output          preview or print through the slip title; no digitable line, stored
//                   lines, homologation, PDF, row or e-mail
void TF_eDocImpressaoBoleto::B_ImpressaoLaserClick(TObject*) {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    Q->Close();
    Q->SQL = (paginaNFeExiste() ? sql_boleto_avulso : sql_boleto_laser).split(QLatin1Char('\n'));
    AjustaMarcadoresSQL(Q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    AjustaMarcadoresSQL(Q, {QStringLiteral("CRITERIO-01")}, true);
    Q->SQL << QStringLiteral(" ORDER BY t.nota_saida ");
    Q->ParamByName(QStringLiteral("DATA_BASE"))->SetAsDateTime(DataHoraServidor());
    Q->ParamByName(QStringLiteral("OPCAO_VALOR"))->SetAsInteger(0);
    Q->Open();
    Q->First();
    if (Q->IsEmpty())
        recusar(QStringLiteral("Não há boletos a serem impressos!"));
    verificarBancoEConta();
    verificarComponentesPDF();
    reabrir(Q_Parametros, "codigo_empresa", "codigo_empresa");
    reabrir(Q_DadosCedente, "EMPRESA", "EMPRESA_LOCAL");
    // Keeps impressaoDireta_ true for the length of the loop. The destructor resets it on every
    // way out, including the Abort below and exceptions from the helpers, so a later generation
    // run does not find it still set.
    struct Direta {
        bool& flag;
        explicit Direta(bool& f) : flag(f) { flag = true; }
        ~Direta() { flag = false; }
    } direta(impressaoDireta_);
    for (; !Q->Eof(); Q->Next()) {
        reabrir(Q_ParametrosFinanceiro, "CODIGO_EMPRESA", "codigo_empresa");
        // The argument lets a title with a stored slip keep its number; only titles without one
        // draw a new number.
        prepararNovoBoleto(true);
        if (campo(Q, "UTILIZA_COBREBEMX")->AsInteger() == 1) {
            if (Codigo_Banco == 104)
                NumeroBoletoTitulo = NumeroBoletoTitulo.mid(1);
            ImprimirBoletoCobreBemX();
            Abort();
        }
        PreencherBoleto(0);
        if (!Q_ParametrosCobranca->IsEmpty())
            PreencherPix();
        else
            cbBoleto->EmissaoQrCode.Gerar = 0;
        // Has to follow the PIX settings above: it empties the code left by the previous title,
        // then fills in the stored one and turns the drawing on if there is one.
        pixGuardado(Seq_Titulo);
        // FormCreate sets Imprimir to 1, so printing is what happens unless a caller changes it to
        // 0.
        if (Imprimir == 0)
            cbBoleto->Visualizar();
        else
            cbBoleto->Imprimir();
    }
}
