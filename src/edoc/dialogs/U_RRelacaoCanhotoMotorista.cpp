/*
 * Selects the NF-e notes of a period and prints them grouped by romaneio, each with room for its
 * delivery stub. The constructor builds the queries, then the filter controls, then the report
 * layout, which reads the caption and data source set before it. Each run goes through
 * VisualizaImprimeCanhoto, which closes the report query, binds its parameters, opens it and
 * prints. During printing the layout's callbacks read the current row of that query and the
 * pending check box, so these two are shared state and must agree with the bound parameters.
 */
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"

#include "edoc/dialogs/ItensRelatorio.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Preview.h"
#include "framework/U_Relatorio_Default5.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

// Points to the form built last: the constructor sets it and the destructor clears it.
TF_RRelacaoCanhotoMotorista* F_RRelacaoCanhotoMotorista = nullptr;

namespace {

// The columns both selections give, after the note's own tables.
const QString kCabecalhos = QStringLiteral(
    "       DECODE(:EMPRESA, 0, '< Todas >', E.RAZAO_SOCIAL) P_EMPRESA,\n"
    "       DECODE(:SEQUENCIAL_ROMANEIO, 0, '< Todos >', TO_CHAR(:SEQUENCIAL_ROMANEIO)) P_ROMANEIO,\n"
    "       TO_CHAR(:DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:DATA_FINAL, 'DD/MM/YYYY') P_PERIODO,\n"
    "       DECODE(:ID_ESPECIE_COBRANCA, 0, '<Todas>', (SELECT EC2.ID_ESPECIE_COBRANCA || ' - ' || EC2.DESCRICAO\n"
    "          FROM KEVRA_FIN.ESPECIE_COBRANCA EC2 WHERE EC2.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA)) P_ESPECIE,\n"
    "       USER USUARIO");

// The company, romaneio, period, species and stub conditions both selections share; 0 is
// "all" for the company, the romaneio and the species.
QString condicoes(const QString& romaneio, const QString& especie) {
    // Both names go in through one arg call, so each marker is replaced once. TRUNC drops the
    // time, so a note issued at 18:00 on the final day still falls within the period. NVL turns a
    // missing species into 0, so such a note appears only when all species are asked for.
    // CANHOTO_PENDENTE picks one of two separate lists: 1 gives notes that are not cancelled and
    // have no stub number, 0 gives notes that have one, cancelled or not. NVL on SITUACAO matters
    // because a null compared with 'C' would drop the note.
    return QStringLiteral(
               "   AND KEVRA.PERMISSAO_EMPRESA(NS.CODIGO_EMPRESA) = 1\n"
               "   AND (:EMPRESA = 0 OR NS.CODIGO_EMPRESA = :EMPRESA)\n"
               "   AND (:SEQUENCIAL_ROMANEIO = 0 OR %1 = :SEQUENCIAL_ROMANEIO)\n"
               "   AND TRUNC(NS.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
               "   AND (:ID_ESPECIE_COBRANCA = 0 OR NVL(%2, 0) = :ID_ESPECIE_COBRANCA)\n"
               "   AND ((:CANHOTO_PENDENTE = 1 AND NVL(NS.SITUACAO, ' ') <> 'C' AND NVL(CAN.NUMERO_CANHOTO, 0) = 0)\n"
               "        OR (:CANHOTO_PENDENTE = 0 AND NVL(CAN.NUMERO_CANHOTO, 0) <> 0))\n")
        .arg(romaneio, especie);
}

// Joins two selections. The first takes notes with an order and reads romaneio, species and
// delivery place from the order; the second takes notes without an order and reads them from the
// note itself, so no note comes from both. UNION ALL matches columns by position and names them
// after the first selection, so a column added to one half needs a partner at the same place in
// the other, as CAST(NULL AS NUMBER) is for CODIGO_REPRESENTANTE. kCabecalhos adds the filter
// texts to each row, where the report header finds them.
QStringList sqlRelatorio() {
    // Shared by both halves: in the first it is the fallback when the order has no delivery place,
    // in the second it is the only address. Oracle joins a null as empty text, so a client without
    // a number still gets an address, with nothing between the comma and the dash.
    const QString enderecoCliente = QStringLiteral(
        "C.ENDERECO || ', ' || C.NUMERO || ' - ' || C.BAIRRO || ' - ' || CIDC.DESCRICAO || ' - ' || C.UF");
    // Only the pieces holding %1 are passed through arg; kCabecalhos and the conditions are
    // appended afterwards. The join to ROMANEIO is an inner one, so a note whose order has no
    // romaneio is left out of this half. The closing ORDER BY 9, 6, 4 sorts the whole union by
    // romaneio, issue date and note number; these are column positions and must be adjusted if a
    // column is inserted before them.
    QString sql =
        QStringLiteral(
            "SELECT C.CGC CNPJ_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, C.CODIGO_CLIENTE, NS.NOTA_SAIDA, "
            "NS.SERIE,\n"
            "       NS.DATA_EMISSAO, NS.VALOR_TOTAL, R.PLACA_VEICULO, R.SEQUENCIAL_ROMANEIO, NS.SITUACAO,\n"
            "       NF.CHAVE_ACESSO CODBARRA, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, REP.CODIGO_REPRESENTANTE,\n"
            "       REP.NOME_FANTASIA RAZAO_SOCIAL, MOT.NOME NOME_MOTORISTA, EC.DESCRICAO DESCRICAO_ESPECIE_COBRANCA,\n"
            "       CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN\n"
            "            LE.ENDERECO || ', ' || LE.NUMERO || ' - ' || LE.BAIRRO || ' - ' || CIDL.DESCRICAO || ' - ' || "
            "LE.UF\n"
            "            ELSE %1 END DESCRICAO_LOCAL_ENTREGA,\n"
            "       P.OBSERVACAO,\n")
            .arg(enderecoCliente) +
        kCabecalhos +
        QStringLiteral(
            "\n  FROM KEVRA_MAT.NOTA_SAIDA NS\n"
            "  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
            "  LEFT JOIN KEVRA_VEN.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = "
            "P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
            "  JOIN KEVRA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
            "  LEFT JOIN KEVRA_FIN.REPRESENTANTE REP ON REP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
            "  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
            "  LEFT JOIN KEVRA_FIN.CIDADE CIDC ON CIDC.ID_CIDADE = C.ID_CIDADE\n"
            "  JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
            "  JOIN KEVRA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
            "  LEFT JOIN KEVRA_MAT.NOTA_SAIDA_CANHOTO CAN ON CAN.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
            "  LEFT JOIN KEVRA_RH.FUNCIONARIO MOT ON MOT.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA\n"
            "  LEFT JOIN KEVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
            "  LEFT JOIN KEVRA_FIN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = P.SEQUENCIAL_LOCAL_ENTREGA\n"
            "  LEFT JOIN KEVRA_FIN.CIDADE CIDL ON CIDL.ID_CIDADE = LE.ID_CIDADE\n"
            " WHERE NS.ESPECIE = 'NFe'\n") +
        condicoes(QStringLiteral("R.SEQUENCIAL_ROMANEIO"), QStringLiteral("P.ID_ESPECIE_COBRANCA")) +
        QStringLiteral(
            "UNION ALL\n"
            "/* Notas Avulsas */\n"
            "SELECT C.CGC, C.RAZAO_SOCIAL, C.CODIGO_CLIENTE, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_EMISSAO, "
            "NS.VALOR_TOTAL,\n"
            "       NS.PLACA_VEICULO, NS.SEQUENCIAL_ROMANEIO, NS.SITUACAO, NF.CHAVE_ACESSO, E.RAZAO_SOCIAL,\n"
            "       CAST(NULL AS NUMBER), '', '', EC.DESCRICAO,\n"
            "       %1, NS.OBSERVACAO,\n")
            .arg(enderecoCliente) +
        kCabecalhos +
        QStringLiteral(
            "\n  FROM KEVRA_MAT.NOTA_SAIDA NS\n"
            "  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
            "  LEFT JOIN KEVRA_FIN.CIDADE CIDC ON CIDC.ID_CIDADE = C.ID_CIDADE\n"
            "  LEFT JOIN KEVRA_VEN.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = "
            "NS.SEQUENCIAL_CATEGORIA_PEDIDO\n"
            "  JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
            "  JOIN KEVRA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
            "  LEFT JOIN KEVRA_MAT.NOTA_SAIDA_CANHOTO CAN ON CAN.SEQUENCIAL_NOTA_SAIDA = "
            "NS.SEQUENCIAL_NOTA_SAIDA\n"
            "  LEFT JOIN KEVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = NS.ID_ESPECIE_COBRANCA\n"
            " WHERE NS.ESPECIE = 'NFe'\n"
            "   AND NVL(NS.ORIGEM, ' ') <> 'A'\n"
            "   AND NS.SEQUENCIAL_PEDIDO IS NULL\n") +
        condicoes(QStringLiteral("NS.SEQUENCIAL_ROMANEIO"), QStringLiteral("NS.ID_ESPECIE_COBRANCA")) +
        QStringLiteral(" ORDER BY 9, 6, 4");
    // The query text is handed over as a list of lines, so the single string is cut at its line
    // breaks.
    return sql.split(QChar(u'\n'));
}

}  // namespace

// The order of the steps matters: the combo needs DS_Empresa, the event handlers use buttons that
// campo has just created, and criaRelatorio reads the caption and DS_Relatorio.
TF_RRelacaoCanhotoMotorista::TF_RRelacaoCanhotoMotorista(TComponent* owner) : TF_Print_Form5(owner) {
    Name = QStringLiteral("F_RRelacaoCanhotoMotorista");
    F_RRelacaoCanhotoMotorista = this;
    setCaption(QStringLiteral("Relação de Canhotos Motorista"));
    setClientSize(560, 250);

    // Adds a row with code 0 to the permitted companies; ORDER BY 1 puts it first, and condicoes
    // takes 0 as no company filter. The code is shown with two digits, so company 3 starts with
    // "(03)" and the added row with "(00)".
    Q_Empresa = NovaConsulta(
        this, QStringLiteral("Q_Empresa"),
        {QStringLiteral("SELECT CODIGO_EMPRESA, '(' || TO_CHAR(CODIGO_EMPRESA, 'fm09') || ') ' || RAZAO_SOCIAL "
                        "RAZAO_SOCIAL"),
         QStringLiteral("  FROM KEVRA_FIS.EMPRESA WHERE KEVRA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"),
         QStringLiteral("UNION ALL"), QStringLiteral("SELECT 0, '(' || TO_CHAR(0, 'fm09') || ') < Todas >' FROM DUAL"),
         QStringLiteral("ORDER BY 1")});
    DS_Empresa = new TDataSource(this);
    DS_Empresa->SetDataSet(Q_Empresa);
    // Created but not opened here: its parameters get their values in VisualizaImprimeCanhoto,
    // just before each Open.
    Q_Relatorio = NovaConsulta(this, QStringLiteral("Q_Relatorio"), sqlRelatorio());
    DS_Relatorio = new TDataSource(this);
    DS_Relatorio->SetDataSet(Q_Relatorio);

    const auto rotulo = [this](const QString& texto, int left, int top, int width) {
        auto* l = new TLabel(this, this);
        l->setCaption(texto);
        l->setBounds(left, top, width, 16);
        return l;
    };
    rotulo(QStringLiteral("Empresa"), 8, 52, 100);
    cmbEmpresa = new TDBLookupComboBox(this, this);
    cmbEmpresa->Name = QStringLiteral("cmbEmpresa");
    cmbEmpresa->setListSource(DS_Empresa);
    cmbEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    cmbEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    cmbEmpresa->setBounds(8, 70, 400, 22);
    rotulo(QStringLiteral("Data"), 8, 98, 100);
    edtDataInicial = new TDateTimePicker(this, this);
    edtDataInicial->Name = QStringLiteral("edtDataInicial");
    edtDataInicial->setBounds(8, 116, 110, 22);
    edtDataFinal = new TDateTimePicker(this, this);
    edtDataFinal->Name = QStringLiteral("edtDataFinal");
    edtDataFinal->setBounds(126, 116, 110, 22);
    // Builds one filter: a numeric edit, its search button and the label that describes the value.
    // The button and label come back through reference parameters, so the call fills the form's
    // members directly. Positions follow from left: with 8, the edit covers 8 to 88, the button
    // starts at 92 and the label at 122.
    const auto campo = [this](const char* nome, int left, int top, TSpeedButton*& botao, const char* nomeBotao,
                              TLabel*& descricao, const QString& inicial) {
        auto* e = new TEdit(this, this);
        e->Name = QString::fromLatin1(nome);
        e->setBounds(left, top, 80, 22);
        e->setNumbersOnly(true);
        // Nine digits always hold as a number; a longer one would read as 0, every romaneio.
        e->setMaxLength(9);
        botao = new TSpeedButton(this, this);
        botao->Name = QString::fromLatin1(nomeBotao);
        botao->setCaption(QStringLiteral("..."));
        botao->setBounds(left + 84, top, 24, 22);
        descricao = new TLabel(this, this);
        descricao->setCaption(inicial);
        descricao->setBounds(left + 114, top + 3, 300, 16);
        return e;
    };
    rotulo(QStringLiteral("Romaneio"), 8, 144, 100);
    edtRomaneio = campo("edtRomaneio", 8, 162, btnRomaneio, "btnRomaneio", txtRomaneio, QStringLiteral("<Todos>"));
    rotulo(QStringLiteral("Espécie Cobrança"), 280, 98, 140);
    edtEspecie = campo("edtEspecie", 280, 116, btnEspecie, "btnEspecie", txtExpecie, QStringLiteral("<Todas>"));
    ckbCanhosPendentes = new TCheckBox(this, this);
    ckbCanhosPendentes->Name = QStringLiteral("ckbCanhosPendentes");
    ckbCanhosPendentes->setCaption(QStringLiteral("Imprimir somente relação de Notas com entrega de Canhoto Pendente"));
    ckbCanhosPendentes->setChecked(true);
    ckbCanhosPendentes->setBounds(8, 200, 540, 20);

    btnRomaneio->OnClick = [this](TObject* s) { btnRomaneioClick(s); };
    btnEspecie->OnClick = [this](TObject* s) { btnEspecieClick(s); };
    // Leaving a field refreshes the description beside it, so a typed code is looked up in the
    // same way as one chosen in the search dialog.
    edtRomaneio->OnExit = [this](TObject* s) { edtRomaneioExit(s); };
    edtEspecie->OnExit = [this](TObject* s) { edtEspecieExit(s); };
    // The key with code 114 clicks the search button, so keyboard and mouse share one path through
    // btnRomaneioClick.
    edtRomaneio->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (key == 114)
            btnRomaneio->Click();
    };
    edtEspecie->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (key == 114)
            btnEspecie->Click();
    };
    // Must follow the caption, the data source and the controls. The callbacks installed in it
    // read the check box only when a report prints.
    criaRelatorio();
    InstalaVisualizacaoRelatorios();
}

// Clears the global only if it still points here; if a second form has since been built, its
// pointer is kept.
TF_RRelacaoCanhotoMotorista::~TF_RRelacaoCanhotoMotorista() {
    if (F_RRelacaoCanhotoMotorista == this)
        F_RRelacaoCanhotoMotorista = nullptr;
}

// The defaults live in carregaFShow, apart from this event, so they can be loaded without showing
// the form.
void TF_RRelacaoCanhotoMotorista::FormShow(TObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    carregaFShow();
}

// Closing and opening again rereads the company list on each call, and this comes before the key
// is set so that the combo has rows to match it. DateOf removes the time of day, and both pickers
// get the same date, so the default period is a single day.
void TF_RRelacaoCanhotoMotorista::carregaFShow() {
    Q_Empresa->Close();
    Q_Empresa->Open();
    cmbEmpresa->setKeyValue(EmpresaAtual());
    const QDate hoje = DateTimeToQDate(DateOf(DataHoraServidor()));
    edtDataInicial->setDate(hoje);
    edtDataFinal->setDate(hoje);
}

// With tela 0 the company, romaneio and date arguments are ignored and the filters come from the
// controls. Sender is passed on because it decides between screen and printer.
void TF_RRelacaoCanhotoMotorista::B_VisualizaClick(TObject* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);
    VisualizaImprimeCanhoto(0, Sender, 0, 0, QString(), QString());
}

// Sender has to be B_Imprime for the output to reach the printer; with another sender
// VisualizaImprimeCanhoto shows the report on screen.
void TF_RRelacaoCanhotoMotorista::B_ImprimeClick(TObject* Sender) {
    VisualizaImprimeCanhoto(0, Sender, 0, 0, QString(), QString());
}

// Runs the report in one of two modes. With tela 1 the filters come from the arguments and the
// output goes to the screen; with other values they come from the controls, and Sender chooses the
// device. Both modes bind the same six parameters before Open, and since the query keeps its last
// values, a filter added to condicoes has to be bound in both.
void TF_RRelacaoCanhotoMotorista::VisualizaImprimeCanhoto(int tela, TObject* Sender, int codigo_empresa,
                                                          int sequencial_romenio, const QString& dt_ini,
                                                          const QString& dt_fim) {
    const auto data = [this](const char* nome, TDateTime valor) {
        Q_Relatorio->ParamByName(QString::fromLatin1(nome))->SetAsDate(valor);
    };
    const auto numero = [this](const char* nome, double valor) {
        Q_Relatorio->ParamByName(QString::fromLatin1(nome))->SetAsFloat(valor);
    };
    // Closed first, so that the Open further down runs the selection again with the new values
    // instead of leaving the earlier rows in place.
    Q_Relatorio->Close();
    // This mode skips the period check below. If the dates are reversed, BETWEEN matches no row
    // and the list is empty.
    if (tela == 1) {
        numero("EMPRESA", codigo_empresa);
        numero("SEQUENCIAL_ROMANEIO", sequencial_romenio);
        numero("ID_ESPECIE_COBRANCA", 0);
        numero("CANHOTO_PENDENTE", 1);
        data("DATA_INICIAL", StrToDate(dt_ini));
        data("DATA_FINAL", StrToDate(dt_fim));
        // The layout looks at the check box and not at the CANHOTO_PENDENTE parameter. Without
        // this line a box left unchecked would print "[ ]" in the header and hide the stub boxes
        // on a list of pending notes.
        ckbCanhosPendentes->setChecked(true);
        Q_Relatorio->Open();
        ppRelatorio->DeviceType = QStringLiteral("Screen");
        ppRelatorio->Print();
        return;
    }
    // Equal dates pass and give a one-day list; a period from the 10th to the 9th is refused.
    // Abort then leaves the method with the report query closed, before any parameter is bound.
    if (edtDataFinal->Date() < edtDataInicial->Date()) {
        MessageDlg(QStringLiteral("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial"), mtWarning, mbOK);
        if (edtDataFinal->CanFocus())
            edtDataFinal->SetFocus();
        Abort();
    }
    // An empty key converts to 0 and so means all companies, still limited by PERMISSAO_EMPRESA in
    // the selection.
    numero("EMPRESA", cmbEmpresa->KeyValue().toDouble());
    // Blank or unreadable text becomes 0, which turns the filter off: " 57 " selects romaneio 57,
    // an empty field selects all of them.
    numero("SEQUENCIAL_ROMANEIO", StrToIntDef(edtRomaneio->Text().trimmed(), 0));
    numero("ID_ESPECIE_COBRANCA", StrToIntDef(edtEspecie->Text().trimmed(), 0));
    numero("CANHOTO_PENDENTE", ckbCanhosPendentes->Checked() ? 1 : 0);
    data("DATA_INICIAL", QDateToDateTime(edtDataInicial->Date()));
    data("DATA_FINAL", QDateToDateTime(edtDataFinal->Date()));
    Q_Relatorio->Open();
    // The device is set on both branches because ppRelatorio is reused, and a preview after a
    // printout would otherwise keep "Printer".
    if (Sender == B_Imprime) {
        ppRelatorio->DeviceType = QStringLiteral("Printer");
        ppRelatorio->ShowPrintDialog = true;
    } else {
        ppRelatorio->DeviceType = QStringLiteral("Screen");
    }
    ppRelatorio->Print();
}

// Builds the whole layout in code, once per form: pipeline, page header, romaneio group, detail
// with the stub box, and footer. Item names matter beyond this method, since detalheAntes and the
// BeforePrint callback find items by name; a renamed item must be renamed there too.
void TF_RRelacaoCanhotoMotorista::criaRelatorio() {
    ppDBRelatorio = new TppDBPipeline(this);
    ppDBRelatorio->Name = QStringLiteral("ppDBRelatorio");
    ppDBRelatorio->DataSource = DS_Relatorio;
    // The pipeline does not open the query by itself, so VisualizaImprimeCanhoto has to open it
    // before calling Print.
    ppDBRelatorio->OpenDataSource = false;
    auto* r = new TppReport(this);
    ppRelatorio = r;
    r->Name = QStringLiteral("ppRelatorio");
    r->Title = Caption();
    r->SetPaper(report::PaperSize::A4);
    r->LeftMargin = r->RightMargin = r->TopMargin = r->BottomMargin = 8;
    r->DataPipeline = ppDBRelatorio;
    // Read once, after paper and margins are set. The stub region, its frame and the footer's user
    // field take their width from this value, so a later change of margins would not resize them.
    const double largura = r->BandWidth();
    const auto texto = [r](report::ItemContainer* banda, const char* nome, const QString& caption, double left,
                           double top, double width, double size = 8, bool negrito = false) {
        return itensrelatorio::texto(r, banda, nome, caption, left, top, width, size, negrito);
    };
    const auto campo = [this, r](report::ItemContainer* banda, const char* nome, const char* field, double left,
                                 double top, double width, double size = 8) {
        return itensrelatorio::campo(r, banda, ppDBRelatorio, nome, field, left, top, width, size);
    };

    auto* cabecalho = new TppHeaderBand(r);
    cabecalho->Name = QStringLiteral("ppHeaderBand1");
    cabecalho->Height = 32;
    auto* logo = itensrelatorio::logotipo(r, cabecalho, 40, 18);
    texto(cabecalho, "ppLabelTitulo", QStringLiteral("Relação de Canhotos"), 50, 0, 100, 14, true)->Height = 8;
    // One row per filter line of the header, reading the P_ columns that kCabecalhos supplies. The
    // tops go up by 4.5, from 10 to 23.5, which leaves room for the pending line at 28 in a band
    // 32 high.
    const struct {
        const char *rotulo, *nomeRotulo, *campo, *nome;
        double top;
    } cab[] = {{"Empresa:", "ppLbEmpresa", "P_EMPRESA", "ppDbEmpresa", 10},
               {"Romaneio:", "ppLbRomaneio", "P_ROMANEIO", "ppDbRomaneio", 14.5},
               {"Período:", "ppLbPeriodo", "P_PERIODO", "ppDbPeriodo", 19},
               {"Espécie Cobrança:", "ppLbEspecie", "P_ESPECIE", "ppDbEspecie", 23.5}};
    // The labels go through fromUtf8 because some, such as "Período:", hold accented letters.
    // Label width 28 from 50 puts the values at 78.
    for (const auto& c : cab) {
        texto(cabecalho, c.nomeRotulo, QString::fromUtf8(c.rotulo), 50, c.top, 28, 8, true);
        campo(cabecalho, c.nome, c.campo, 78, c.top, 110);
    }
    // Left empty here; the report's BeforePrint fills it on each run from the state of the check
    // box.
    texto(cabecalho, "ppLbPendentes", QString(), 0, 28, largura, 7);

    // Starts a new group when the romaneio changes from one row to the next, which relies on the
    // selection sorting by romaneio first. Rows 10, 10, 12 give two headings; unsorted rows 10,
    // 12, 10 would give three.
    auto* grupo = new TppGroup(r);
    grupo->Name = QStringLiteral("ppGroupRomaneio");
    grupo->DataPipeline = ppDBRelatorio;
    grupo->DataField = QStringLiteral("SEQUENCIAL_ROMANEIO");
    auto* gh = new TppGroupHeaderBand(r);
    gh->Name = QStringLiteral("ppGroupHeaderRomaneio");
    gh->BandGroup = grupo;
    gh->Height = 8;
    texto(gh, "ppLbGrupoRomaneio", QStringLiteral("Romaneio:"), 0, 2, 18, 9, true);
    campo(gh, "ppDbGrupoRomaneio", "SEQUENCIAL_ROMANEIO", 18, 2, 24, 9);
    texto(gh, "ppLbPlaca", QStringLiteral("Placa"), 48, 2, 12, 9, true);
    campo(gh, "ppDbPlaca", "PLACA_VEICULO", 60, 2, 24, 9);
    texto(gh, "ppLbMotorista", QStringLiteral("Motorista"), 90, 2, 18, 9, true);
    campo(gh, "ppDbMotorista", "NOME_MOTORISTA", 108, 2, 86, 9);

    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBand1");
    detalhe->Height = 70;
    // Sets the visibility of the stub box before each note is printed.
    detalhe->BeforePrint = [this](report::Band*, bool&) { detalheAntes(); };
    // Left is the position of the label; the value starts 20 further right. For the client that is
    // 20 to 130, which stays clear of the CNPJ label at 140, so a wider field must be checked
    // against its neighbour on the same top.
    const struct {
        const char *rotulo, *nomeRotulo, *campo, *nome;
        double left, top, width;
    } det[] = {{"Nota Saída:", "ppLbNota", "NOTA_SAIDA", "ppDbNota", 0, 1, 20},
               {"Emissão:", "ppLbEmissao", "DATA_EMISSAO", "ppDbEmissao", 45, 1, 24},
               {"Cliente:", "ppLbCliente", "RAZAO_SOCIAL_CLIENTE", "ppDbCliente", 0, 6, 110},
               {"CNPJ:", "ppLbCnpj", "CNPJ_CLIENTE", "ppDbCnpj", 140, 6, 40},
               {"Valor Total:", "ppLbValor", "VALOR_TOTAL", "ppDbValor", 140, 1, 30},
               {"End. Entrega:", "ppLbEndereco", "DESCRICAO_LOCAL_ENTREGA", "ppDbEndereco", 0, 11, 170},
               {"Agente:", "ppLbAgente", "RAZAO_SOCIAL", "ppDbAgente", 0, 16, 90},
               {"Observação:", "ppLbObservacao", "OBSERVACAO", "ppDbObservacao", 0, 21, 170}};
    for (const auto& d : det) {
        texto(detalhe, d.nomeRotulo, QString::fromUtf8(d.rotulo), d.left, d.top, 20, 8, true);
        campo(detalhe, d.nome, d.campo, d.left + 20, d.top, d.width);
    }
    // Found by the name given in the table above. The part after the semicolon formats negative
    // values, and both parts group thousands and keep two decimals.
    r->component<TppDBText>(QStringLiteral("ppDbValor"))->DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
    campo(detalhe, "ppDbEspecieCobranca", "DESCRICAO_ESPECIE_COBRANCA", 120, 16, 70);
    auto* colar = texto(detalhe, "ppLbColar", QStringLiteral("Colar Canhoto - "), 0, 27, 28, 8, true);
    // Replaces the fixed caption for each note: for note 1500 it prints "Colar Canhoto - 1500".
    // The number comes straight from the query, so the query must stand on the row being printed.
    colar->OnPrint = [this](report::Item*, QString& valor) {
        valor = QStringLiteral("Colar Canhoto - ") + Q_Relatorio->FieldByName(QStringLiteral("NOTA_SAIDA"))->AsString();
    };
    // Holds the frame and everything inside the stub box, so detalheAntes can show or hide them
    // all through this one item. Child positions count from the region's corner. It runs from 32
    // to 68, inside the detail height of 70, and both heights need changing together if the box
    // grows.
    auto* regiao = new TppRegion(r);
    regiao->Name = QStringLiteral("ppRegionCanhoto");
    regiao->SetParent(detalhe);
    regiao->Top = 32;
    regiao->Width = largura;
    regiao->Height = 36;
    // Created ahead of the other items in the region so that the frame lies beneath the texts and
    // the bar code.
    auto* moldura = new TppShape(r);
    moldura->Name = QStringLiteral("ppShapeCanhoto");
    moldura->SetParent(regiao);
    moldura->Width = largura;
    moldura->Height = 36;
    campo(regiao, "ppDbEmpresaCanhoto", "RAZAO_SOCIAL_EMPRESA", 2, 1, 140, 7);
    texto(regiao, "ppLbRecebimento", QStringLiteral("DATA DE RECEBIMENTO"), 2, 8, 40, 6);
    texto(regiao, "ppLbAssinatura", QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), 50, 8, 80, 6);
    texto(regiao, "ppLbNFe", QStringLiteral("NF-e"), 150, 1, 20, 9, true);
    texto(regiao, "ppLbNumero", QStringLiteral("Nº"), 150, 6, 6, 8);
    campo(regiao, "ppDbNumeroCanhoto", "NOTA_SAIDA", 156, 6, 30);
    texto(regiao, "ppLbSerie", QStringLiteral("SÉRIE :"), 150, 11, 14, 8);
    campo(regiao, "ppDbSerieCanhoto", "SERIE", 164, 11, 20);
    campo(regiao, "ppDbClienteCanhoto", "RAZAO_SOCIAL_CLIENTE", 2, 15, 140, 7);
    // CODBARRA is the name the selection gives to the access key of the NF-e, CHAVE_ACESSO.
    itensrelatorio::codigoBarras(r, regiao, ppDBRelatorio, "ppDBBarCode1", "CODBARRA", 2, 20, 110, 14);
    // A child of the region, so it can appear only while the region is visible; detalheAntes
    // therefore shows the region for a cancelled note as well.
    auto* cancelada = texto(regiao, "ppLbNotaCancelada", QStringLiteral("Nota Cancelada"), 120, 22, 60, 14, true);
    cancelada->Height = 8;
    cancelada->TextColor = Qt::red;

    auto* rodape = new TppFooterBand(r);
    rodape->Name = QStringLiteral("ppFooterBand1");
    rodape->Height = 8;
    texto(rodape, "ppLbSistema", QStringLiteral("QUORVIDA Software"), 0, 2, 40, 7);
    auto* momento = new TppSystemVariable(r);
    momento->Name = QStringLiteral("ppSystemVariableData");
    momento->SetParent(rodape);
    momento->Kind = report::SysDataKind::DateTime;
    // Minutes are written nn, as in Delphi formats, where mm stands for the month.
    momento->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    momento->Left = 45;
    momento->Top = 2;
    momento->Width = 35;
    momento->Height = 4.5;
    momento->Font.setPointSizeF(7);
    auto* pagina = new TppSystemVariable(r);
    pagina->Name = QStringLiteral("ppSystemVariablePagina");
    pagina->SetParent(rodape);
    pagina->Kind = report::SysDataKind::PageNofM;
    // The markers take the page number and the page count, so the second of five pages reads
    // "Página 2 de 5".
    pagina->DisplayFormat = QStringLiteral("Página %1 de %2");
    pagina->Left = 90;
    pagina->Top = 2;
    pagina->Width = 40;
    pagina->Height = 4.5;
    pagina->Font.setPointSizeF(7);
    // USUARIO is the database user of the session, delivered with each row by kCabecalhos.
    campo(rodape, "ppDbUsuario", "USUARIO", 140, 2, largura - 140, 7);

    // Runs at the start of each print, since the check box may have changed after the layout was
    // built. The logo pointer is captured by value and stays usable as long as the report keeps
    // that item.
    r->BeforePrint = [this, logo](report::Report*) {
        ppRelatorio->component<TppLabel>(QStringLiteral("ppLbPendentes"))->Caption =
            QString::fromUtf8(ckbCanhosPendentes->Checked() ? "[X] " : "[ ] ") +
            QStringLiteral("Imprimir somente relação de Notas com Entrega de Canhoto Pendente");
        CarregaLogotipo(logo);
    };
}

// A cancelled note shows its stub box marked "Nota Cancelada"; the others show the box only
// on the pending list.
void TF_RRelacaoCanhotoMotorista::detalheAntes() {
    // Both flags are set for each row, true or false, because the same items serve all notes and a
    // mark left visible would carry over to the next one. As the pending list excludes status 'C',
    // the mark can appear only when the check box is off.
    const bool cancelada = Q_Relatorio->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("C");
    ppRelatorio->component<report::Item>(QStringLiteral("ppLbNotaCancelada"))->Visible = cancelada;
    ppRelatorio->component<report::Item>(QStringLiteral("ppRegionCanhoto"))->Visible =
        cancelada || ckbCanhosPendentes->Checked();
}

// Shared by both search buttons, which take a null result as no choice and then leave the field
// and its description as they were.
QVariant TF_RRelacaoCanhotoMotorista::pesquisa(const QString& sql) {
    TF_PesquisaGlobal5* dialogo = PesquisaGlobal5();
    return dialogo->Open(sql, 1, 2, 1, pgWordSearch, QString());
}

void TF_RRelacaoCanhotoMotorista::btnRomaneioClick(TObject* Sender) {
    if (edtRomaneio->CanFocus())
        edtRomaneio->SetFocus();
    // Company 0 adds no WHERE clause and offers the romaneios of all companies; company 3 adds
    // "WHERE R.CODIGO_EMPRESA = 3".
    const int empresa = cmbEmpresa->KeyValue().toInt();
    const QVariant escolha =
        pesquisa(QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO \"Código\", TRUNC(R.DATA) \"Data\", R.PLACA_VEICULO "
                                "\"Placa Veículo\" FROM KEVRA_VEN.ROMANEIO R") +
                 (empresa != 0 ? QStringLiteral(" WHERE R.CODIGO_EMPRESA = %1").arg(empresa) : QString()) +
                 QStringLiteral(" ORDER BY R.DATA DESC"));
    if (escolha.isNull())
        return;
    edtRomaneio->setText(escolha.toString());
    // Called directly because the focus is still in the edit and its OnExit has not run, so the
    // description would otherwise show the previous romaneio until the user moves on.
    edtRomaneioExit(Sender);
}

void TF_RRelacaoCanhotoMotorista::edtRomaneioExit(TObject*) {
    const int romaneio = StrToIntDef(edtRomaneio->Text().trimmed(), 0);
    if (romaneio == 0) {
        txtRomaneio->setCaption(QStringLiteral("<Todos>"));
        return;
    }
    const int empresa = cmbEmpresa->KeyValue().toInt();
    // Looks only within the chosen company, unless that is 0. A null result gives an empty
    // caption, while the number stays in the field and still filters the report.
    const QVariant valor = BuscaValor(
        QStringLiteral("KEVRA_VEN.ROMANEIO"), QStringLiteral("TO_CHAR(DATA, 'DD/MM/YYYY') || ' - ' || PLACA_VEICULO"),
        QStringLiteral("SEQUENCIAL_ROMANEIO"),
        empresa != 0 ? QStringLiteral("CODIGO_EMPRESA = %1").arg(empresa) : QString(), romaneio);
    txtRomaneio->setCaption(valor.toString());
}

void TF_RRelacaoCanhotoMotorista::btnEspecieClick(TObject* Sender) {
    if (edtEspecie->CanFocus())
        edtEspecie->SetFocus();
    // DECODE spells out the known types and passes others through: 'CH' is listed as "Cheque-Pré",
    // an unlisted code as itself.
    const QVariant escolha = pesquisa(
        QStringLiteral("/*PRG#270*/ SELECT DISTINCT ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\", "
                       "DECODE(TIPO, 'CO', 'Cobrança', 'CA', 'Carteira', 'CH', 'Cheque-Pré', 'AV', 'À Vista', 'CT', "
                       "'Cartão de Crédito', TIPO) \"Tipo\" FROM KEVRA_FIN.ESPECIE_COBRANCA"));
    if (escolha.isNull())
        return;
    edtEspecie->setText(escolha.toString());
    edtEspecieExit(Sender);
}

// Works like edtRomaneioExit, but with an empty extra condition, since the species is looked up
// without regard to the company.
void TF_RRelacaoCanhotoMotorista::edtEspecieExit(TObject*) {
    const int especie = StrToIntDef(edtEspecie->Text().trimmed(), 0);
    if (especie == 0) {
        txtExpecie->setCaption(QStringLiteral("<Todas>"));
        return;
    }
    txtExpecie->setCaption(BuscaValor(QStringLiteral("KEVRA_FIN.ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO"),
                                      QStringLiteral("ID_ESPECIE_COBRANCA"), QString(), especie)
                               .toString());
}
