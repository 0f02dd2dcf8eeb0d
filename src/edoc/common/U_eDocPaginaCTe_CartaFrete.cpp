// The freight letters of the CT-e pages: the letter that pays a subcontracted vehicle owner for a
// CT-e, printed in three copies on one page. A letter counts as printed once it has an emission
// row, and only a print that reached the printer writes one (a preview or a draft reprint never
// does); letters printed before go through the reprint control. Also the entry notes of printed
// letters, the documents dialog of the CT-e and undoing the trip CT-e's invoicing.

#include <memory>

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"
#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TImage.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

using namespace edoc;
using framework::avisar;
using framework::confirmar;
using framework::recusar;
using relatorio::novo;

namespace {

// One of the trip's vehicles as the letter names it: its brand (through its asset), its plate
// and the plate's state.
QString veiculo(const QString& coluna, int n) {
    // The number n serves both as table alias suffix and as column suffix: CODIGO_VEICULO2 with 2
    // reads through alias E2 and comes out as VEICULO2. The outer joins keep a vehicle without
    // asset or brand, which then shows just plate and state, as in "ABC1234 - SP". A trip without
    // that vehicle gives null.
    return QStringLiteral(
               "       (select CASE WHEN MB.DESCRICAO IS NOT NULL THEN MB.DESCRICAO || ' ' END || E%2.NUMERO_PLACA"
               " || ' - ' || E%2.UF from KEVRA_FRO.EQUIPAMENTO E%2 left join KEVRA_FIS.BEM B on B.ID_BEM = E%2.ID_BEM"
               " left join KEVRA_FIS.MARCA_BEM MB on MB.ID_MARCA_BEM = B.ID_MARCA_BEM"
               " where E%2.CODIGO_EQUIPAMENTO = V.%1) VEICULO%2,")
        .arg(coluna)
        .arg(n);
}

// What the letter names of the CT-e's driver (its first): the driver's staff record and entity.
QString motorista(const QString& expr, const char* nome) {
    // The expression may use M (the CT-e's driver row), FU (staff) and ME (entity), and nome
    // becomes the column's name. The lowest ID_CTE_MOTORISTA picks one driver, so the scalar
    // subquery cannot return two rows. The (+) joins keep a driver with no staff record, whose FU
    // and ME columns are then null; hence the NVL in some callers.
    return QStringLiteral(
               "       (select %1 from KEVRA_FIS.CTE_MOTORISTA M, KEVRA_RH.FUNCIONARIO FU, KEVRA_VEN.ENTIDADE ME"
               " where FU.CODIGO_FUNCIONARIO(+) = M.CODIGO_FUNCIONARIO and ME.ID_ENTIDADE(+) = FU.ID_ENTIDADE"
               " and M.ID_CTE_MOTORISTA = (select MIN(M2.ID_CTE_MOTORISTA) from KEVRA_FIS.CTE_MOTORISTA M2"
               " where M2.ID_CTE = C.ID_CTE)) %2,")
        .arg(expr, QLatin1String(nome));
}

// The letters of the CT-e of the selection (key 1) that are also under the given key, of
// subcontracted owners that are not one of the companies' own fleet.
QStringList sqlCartaFrete(int chave) {
    // Both key conditions must hold, so a CT-e left in key 5 or 6 but no longer in key 1 brings no
    // letter. A CT-e without a trip order or a subcontracted owner brings none either, while a
    // missing emitter entity just leaves its columns null. The own-fleet test compares tax numbers
    // by their digits, so punctuation makes no difference. NVL on the deductions keeps one empty
    // value from turning the whole balance null.
    return {
        QStringLiteral("select F.SEQUENCIAL_CARTA_FRETE, F.ID_CTE, F.TOTAL_SUBCONTRATACAO, F.OUTROS_DESCONTOS,"),
        QStringLiteral("       C.SERIE, C.NUMERO_DOCUMENTO, C.CHAVE_ACESSO, C.DATA_EMISSAO, C.CODIGO_EMPRESA,"),
        QStringLiteral("       C.EMITENTE_ID_ENTIDADE, C.EMITENTE_RAZAO_SOCIAL, C.PRODUTO_PREDOMINANTE,"),
        QStringLiteral("       C.VALOR_TOTAL_CARGA, C.OBSERVACOES_GERAIS, C.TOMADOR_RAZAO_SOCIAL,"),
        QStringLiteral("       C.REMETENTE_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL,"),
        // The cargo is picked up at the dispatcher's and delivered at the receiver's, when the
        // CT-e has them.
        QStringLiteral("       C.EXPEDIDOR_RAZAO_SOCIAL, C.RECEBEDOR_RAZAO_SOCIAL,"),
        QStringLiteral("       NVL(C.EXPEDIDOR_RAZAO_SOCIAL, C.REMETENTE_RAZAO_SOCIAL) LOCAL_RETIRADA,"),
        QStringLiteral("       NVL(C.RECEBEDOR_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL) LOCAL_ENTREGA,"),
        QStringLiteral("       LPAD(TO_CHAR(TO_NUMBER(C.SERIE || C.NUMERO_DOCUMENTO)), 13, '0') NUMERO_CARTA_FRETE,"),
        QStringLiteral("       VP.ID_CTE_VIAGEM, VP.REGISTRO_CIOT, NVL(VP.VALOR_VIAGEM, 0) VALOR_VIAGEM,"),
        QStringLiteral("       NVL(VP.VALOR_SEGURO, 0) VALOR_SEGURO, NVL(VP.VALOR_PEDAGIO, 0) VALOR_PEDAGIO,"),
        QStringLiteral("       NVL(VP.VALOR_ADIANTAMENTO, 0) VALOR_ADIANTAMENTO, NVL(VP.VALOR_INSS, 0) VALOR_INSS,"),
        QStringLiteral("       NVL(VP.VALOR_SEST_SENAT, 0) VALOR_SEST_SENAT, NVL(VP.VALOR_IRRF, 0) VALOR_IRRF,"),
        QStringLiteral("       F.TOTAL_SUBCONTRATACAO - NVL(VP.VALOR_INSS, 0) - NVL(VP.VALOR_SEST_SENAT, 0)"),
        QStringLiteral("         - NVL(VP.VALOR_ADIANTAMENTO, 0) - NVL(VP.VALOR_PEDAGIO, 0) - NVL(VP.VALOR_IRRF, 0)"),
        QStringLiteral("         - NVL(VP.VALOR_SEGURO, 0) SALDO_RECEBER,"),
        QStringLiteral("       S.NOME SUBCONTRATADO_NOME, S.CPF_CNPJ SUBCONTRATADO_CNPJ,"),
        QStringLiteral("       EM.NOME EMITENTE_NOME, EM.CPF_CNPJ EMITENTE_CNPJ,"),
        QStringLiteral(
            "       EM.INSCRICAO_ESTADUAL EMITENTE_IE, EM.ENDERECO || ', ' || EM.ENDERECO_NUMERO EMITENTE_ENDERECO,"),
        QStringLiteral("       EM.CEP EMITENTE_CEP,"),
        veiculo(QStringLiteral("CODIGO_VEICULO"), 1),
        veiculo(QStringLiteral("CODIGO_VEICULO2"), 2),
        veiculo(QStringLiteral("CODIGO_VEICULO3"), 3),
        veiculo(QStringLiteral("CODIGO_VEICULO4"), 4),
        motorista(QStringLiteral("NVL(FU.NOME, M.NOME)"), "MOTORISTA"),
        motorista(QStringLiteral("NVL(M.CPF, FU.CPF_CNPJ)"), "MOTORISTA_CPF"),
        motorista(QStringLiteral("FU.RG"), "MOTORISTA_RG"),
        motorista(QStringLiteral("ME.FONE"), "MOTORISTA_FONE"),
        motorista(QStringLiteral("ME.MUNICIPIO"), "MOTORISTA_CIDADE"),
        motorista(QStringLiteral("ME.UF"), "MOTORISTA_UF"),
        motorista(QStringLiteral("FU.CNH"), "MOTORISTA_CNH"),
        motorista(QStringLiteral("TO_CHAR(FU.CNH_VALIDADE, 'DD/MM/YYYY')"), "MOTORISTA_CNH_VALIDADE"),
        motorista(QStringLiteral("FU.NUMERO_PIS"), "MOTORISTA_PIS"),
        QStringLiteral(
            "       (select SUM(Q.QUANTIDADE) from KEVRA_FIS.CTE_CARGA Q where Q.ID_CTE = C.ID_CTE) QUANTIDADE,"),
        QStringLiteral(
            "       (select MIN(Q.TIPO_MEDIDA) from KEVRA_FIS.CTE_CARGA Q where Q.ID_CTE = C.ID_CTE) MEDIDA,"),
        QStringLiteral("       (select MIN(FU.NOME) from KEVRA_RH.FUNCIONARIO FU"),
        QStringLiteral("         where UPPER(FU.USERNAME) = UPPER(TRIM(USER))) USUARIO_EMISSAO"),
        QStringLiteral("  from KEVRA_FIS.CTE_CARTA_FRETE F, KEVRA_FIS.CTE C, KEVRA_FIS.CTE_VIAGEM_PEDIDO VP,"),
        QStringLiteral("       KEVRA_FIS.CTE_VIAGEM V, KEVRA_VEN.ENTIDADE S, KEVRA_VEN.ENTIDADE EM"),
        QStringLiteral(" where C.ID_CTE = F.ID_CTE"),
        QStringLiteral("   and VP.ID_CTE = C.ID_CTE and V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"),
        // The trip names its subcontracted owner by the owner's entity code.
        QStringLiteral("   and S.CODIGO_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE"),
        QStringLiteral("   and EM.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("   and C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 1)"),
        QStringLiteral("   and C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = %1)").arg(chave),
        QStringLiteral("   and not exists (select 1 from KEVRA_VEN.TRANSPORTADORA T, KEVRA_FIS.EMPRESA EMP"),
        QStringLiteral("                    where T.ID_ENTIDADE = S.ID_ENTIDADE"),
        QStringLiteral("                      and KEVRA.SO_NUMERO(T.CPF_CNPJ) = KEVRA.SO_NUMERO(EMP.CGC))"),
        QStringLiteral(" order by C.NUMERO_DOCUMENTO"),
    };
}

const char* const kSemValor = "S E M   V A L O R";

// One copy of the letter, from the top of its third of the page (mm).
void copiaCartaFrete(TPaginaCTe* p, TComponent* dono, report::Band* banda, double topo, int copia) {
    // Runs once for each of the three copies. Positions are relative to topo, and the component
    // names carry the copy number so that the same item of two copies does not share a name. What
    // must change from letter to letter is also put in lists or members of the page, where
    // ppCartaFreteBeforePrint finds it.
    TppDBPipeline* dados = p->ppBDECartaFrete;
    const double largura = 190;
    // A text bound to a column of the letter query, named after the column and the copy, as in
    // ppDBMOTORISTA_2. Because of that name a column can be placed once per copy; a second
    // placement would repeat it.
    auto campo = [&](const char* nomeCampo, double left, double top, double width, double tamanho = 7) {
        auto* t = novo<TppDBText>(dono, banda, "", left, topo + top, width, 4);
        t->Name = QStringLiteral("ppDB%1_%2").arg(QLatin1String(nomeCampo)).arg(copia);
        t->DataPipeline = dados;
        t->DataField = QString::fromLatin1(nomeCampo);
        t->Font.setPointSize(static_cast<int>(tamanho));
        return t;
    };
    // A fixed caption. Unlike campo it takes the full name, so the caller has to add the copy
    // number.
    auto rotulo = [&](const QString& nome, const QString& texto, double left, double top, double width,
                      bool negrito = false) {
        auto* l = novo<TppLabel>(dono, banda, "", left, topo + top, width, 4);
        l->Name = nome;
        l->Caption = texto;
        l->Font.setPointSize(7);
        l->Font.setBold(negrito);
        return l;
    };
    const QString n = QString::number(copia);
    // Header: logo and the emitter's data, with their captions.
    auto* logo = novo<TppImage>(dono, banda, "", 0, topo, 28, 14);
    // The first copy has no number and the others count from 1, so the names are ppLogoEmpresa,
    // ppLogoEmpresa1 and ppLogoEmpresa2. The picture stays empty until ppCartaFreteBeforePrint
    // loads it.
    logo->Name = copia == 1 ? QStringLiteral("ppLogoEmpresa") : QStringLiteral("ppLogoEmpresa%1").arg(copia - 1);
    logo->Stretch = true;
    // What goes into cabecalhoCartaFrete is shown or hidden as a whole by the carrier's header
    // rule, in the three copies at once. A new header item that should follow the rule has to be
    // added here too.
    p->cabecalhoCartaFrete << logo;
    p->cabecalhoCartaFrete << campo("EMITENTE_NOME", 30, 0, 100, 8);
    p->cabecalhoCartaFrete << rotulo(QStringLiteral("pplblCnpj") + n, QStringLiteral("CNPJ"), 30, 4.5, 12)
                           << campo("EMITENTE_CNPJ", 42, 4.5, 35);
    p->cabecalhoCartaFrete << rotulo(QStringLiteral("pplblIE") + n, QStringLiteral("Inscr. Estadual"), 78, 4.5, 20)
                           << campo("EMITENTE_IE", 98, 4.5, 30);
    p->cabecalhoCartaFrete << rotulo(QStringLiteral("pplblEndereco") + n, QStringLiteral("Endereço"), 30, 9, 14)
                           << campo("EMITENTE_ENDERECO", 44, 9, 60);
    p->cabecalhoCartaFrete << rotulo(QStringLiteral("pplblCep") + n, QStringLiteral("CEP"), 106, 9, 8)
                           << campo("EMITENTE_CEP", 114, 9, 20);
    p->cabecalhoCartaFrete << rotulo(QStringLiteral("pplblAdiantamento") + n, QStringLiteral("ADIANTAMENTO DE FRETE"),
                                     140, 0, 50, true)
                           << rotulo(QStringLiteral("pplblMotoristaTitulo") + n, QStringLiteral("MOTORISTA"), 140, 4.5,
                                     50, true);
    // The number and its caption stay out of cabecalhoCartaFrete, so the letter keeps its number
    // when the header is removed.
    rotulo(QStringLiteral("pplblNumero") + n, QStringLiteral("Nº"), 140, 9, 6, true);
    // The query joins series and number as text and pads the result to 13 digits: series 1 and
    // number 4567 give 14567, printed as 0000000014567.
    campo("NUMERO_CARTA_FRETE", 146, 9, 40, 8)->Font.setBold(true);

    // Parties, driver, vehicles, goods and the CT-e's key.
    rotulo(QStringLiteral("pplblTomador") + n, QStringLiteral("Cliente Pagador"), 0, 16, 30, true);
    campo("TOMADOR_RAZAO_SOCIAL", 30, 16, 90);
    rotulo(QStringLiteral("pplblProprietario") + n, QStringLiteral("Proprietário"), 0, 20.5, 30, true);
    campo("SUBCONTRATADO_NOME", 30, 20.5, 90);
    campo("SUBCONTRATADO_CNPJ", 122, 20.5, 40);
    rotulo(QStringLiteral("pplblMotorista") + n, QStringLiteral("Motorista"), 0, 25, 30, true);
    campo("MOTORISTA", 30, 25, 62);
    campo("MOTORISTA_CIDADE", 30, 29.5, 40);
    campo("MOTORISTA_UF", 71, 29.5, 8);
    // The driver's papers, each after its caption.
    const struct {
        const char* nome;
        const char* titulo;
        const char* campo;
        double left, top, largura, larguraCampo;
    } documentosMotorista[] = {
        {"Cpf", "CPF", "MOTORISTA_CPF", 93, 25, 7, 22},
        {"Rg", "RG", "MOTORISTA_RG", 123, 25, 5, 22},
        {"Fone", "Fone", "MOTORISTA_FONE", 151, 25, 8, 31},
        {"Cnh", "CNH", "MOTORISTA_CNH", 80, 29.5, 8, 24},
        {"Validade", "Validade", "MOTORISTA_CNH_VALIDADE", 113, 29.5, 13, 18},
        {"Pis", "PIS", "MOTORISTA_PIS", 145, 29.5, 7, 38},
    };
    // The value starts where its caption ends. For the CPF the caption runs from 93 to 100 mm and
    // the value from 100 to 122, just short of the RG caption at 123; widening an entry means
    // moving its neighbour.
    for (const auto& d : documentosMotorista) {
        rotulo(QStringLiteral("pplblMotorista") + QLatin1String(d.nome) + n, QString::fromLatin1(d.titulo), d.left,
               d.top, d.largura);
        campo(d.campo, d.left + d.largura, d.top, d.larguraCampo);
    }
    rotulo(QStringLiteral("pplblVeiculos") + n, QStringLiteral("Veículos"), 0, 34, 30, true);
    // Four columns of 38 mm with 1 mm between them, ending at 185 of the 190 mm available.
    campo("VEICULO1", 30, 34, 38);
    campo("VEICULO2", 69, 34, 38);
    campo("VEICULO3", 108, 34, 38);
    campo("VEICULO4", 147, 34, 38);
    rotulo(QStringLiteral("pplblMercadoria") + n, QStringLiteral("Mercadoria"), 0, 38.5, 30, true);
    campo("PRODUTO_PREDOMINANTE", 30, 38.5, 60);
    campo("QUANTIDADE", 92, 38.5, 25);
    campo("MEDIDA", 118, 38.5, 25);
    campo("VALOR_TOTAL_CARGA", 145, 38.5, 30);
    rotulo(QStringLiteral("pplblNotas") + n, QStringLiteral("Notas Fiscais"), 0, 43, 30, true);
    // Has no data field, because the document numbers come from several rows of another table.
    // ppCartaFreteBeforePrint joins them into this caption for each letter.
    auto* notas = novo<TppLabel>(dono, banda, "", 30, topo + 43, 160, 4);
    notas->Name = QStringLiteral("pplblNotasFiscais") + n;
    notas->Font.setPointSize(7);
    p->notasCartaFrete << notas;
    rotulo(QStringLiteral("pplblRetirada") + n, QStringLiteral("Retirada / Entrega"), 0, 47.5, 30, true);
    campo("LOCAL_RETIRADA", 30, 47.5, 75);
    campo("LOCAL_ENTREGA", 107, 47.5, 75);
    rotulo(QStringLiteral("pplblChave") + n, QStringLiteral("Chave CT-e"), 0, 52, 30, true);
    campo("CHAVE_ACESSO", 30, 52, 100);

    // Freight composition.
    struct Linha {
        const char* titulo;
        const char* campo;
    };
    // An entry with a null campo prints its caption without a value. The balance comes ready from
    // the query: a total of 5000 less INSS 100, SEST/SENAT 50, advance 2000, toll 200, income tax
    // 150 and insurance 100 gives 2400.
    const Linha composicao[] = {
        {"Frete Combinando R$", "TOTAL_SUBCONTRATACAO"},
        {"Peso Chegada", nullptr},
        {"Tolerância %", nullptr},
        {"Descontar Quebras", nullptr},
        {"Adiantamento", "VALOR_ADIANTAMENTO"},
        {"(-) Imp Renda na Fonte", "VALOR_IRRF"},
        {"(-) Seguro", "VALOR_SEGURO"},
        {"(-) INSS", "VALOR_INSS"},
        {"(-) SEST/SENAT", "VALOR_SEST_SENAT"},
        {"(-) Pedagio", "VALOR_PEDAGIO"},
        {"(-) Outros", "OUTROS_DESCONTOS"},
        {"Saldo a Receber", "SALDO_RECEBER"},
    };
    int i = 0;
    for (const Linha& l : composicao) {
        // Integer division gives the row and the remainder the column, four entries to a row.
        // Entry 5, the income tax, lands in row 1 and column 1, at 61.5 and 47.5 mm. The twelve
        // entries fill three rows, the last at 66 mm; a fourth row would run into the memo at 71.
        const double top = 57 + (i / 4) * 4.5;
        const double left = (i % 4) * 47.5;
        rotulo(QStringLiteral("pplblComposicao%1_%2").arg(i).arg(copia), QString::fromUtf8(l.titulo), left, top, 26);
        if (l.campo) {
            // Caption 26 plus value 20 takes 46 mm and leaves 1.5 mm before the next column at
            // 47.5.
            auto* v = campo(l.campo, left + 26, top, 20);
            v->DisplayFormat = QStringLiteral("#,0.00");
        }
        ++i;
    }
    // Created empty; ppCartaFreteBeforePrint writes the notice, which differs by copy when the
    // trip has no CIOT registration.
    auto* memo = novo<TppMemo>(dono, banda, "", 0, topo + 71, 120, 14);
    memo->Name = QStringLiteral("ppMemo") + n;
    memo->Font.setPointSize(7);
    memo->Font.setBold(true);
    // The large grey mark over the body starts hidden. The report is kept between prints, so
    // marcasSemValor has to set it before each output.
    auto* semValor = novo<TppLabel>(dono, banda, "", 20, topo + 20, 150, 25);
    semValor->Name = QStringLiteral("pplblSemValor") + n;
    semValor->Caption = QString::fromLatin1(kSemValor);
    semValor->Font.setPointSize(60);
    semValor->TextColor = QColor(0xD3, 0xD3, 0xD3);
    semValor->Visible = false;
    // Closes the copy at 88 mm, inside the 92 mm from one copy to the next and below the memo,
    // which ends at 85.
    novo<TppLine>(dono, banda, "", 0, topo + 88, largura, 1)->Name = QStringLiteral("ppLineCopia") + n;
    (copia == 1 ? p->ppMemo1 : copia == 2 ? p->ppMemo2 : p->ppMemo3) = memo;
    (copia == 1 ? p->pplblSemValor1 : copia == 2 ? p->pplblSemValor2 : p->pplblSemValor3) = semValor;
}

// The question of a reprint: the letters' numbers and the draft box, ticked at first.
class TF_ReimpressaoCartaFrete : public TForm {
public:
    // The controls get the form as owner, so they are freed with it, and the caller reads
    // chkRascunho after ShowModal while the dialog still exists. The two buttons end the dialog
    // with mrYes or mrNo.
    TF_ReimpressaoCartaFrete(TComponent* owner, const QString& texto) : TForm(owner) {
        Name = QStringLiteral("F_ReimpressaoCartaFrete");
        setCaption(QStringLiteral("Reimpressão de Carta frete"));
        Position = poScreenCenter;
        setBorderStyle(bsDialog);
        setWidth(420);
        setHeight(150);
        auto* icone = new TImage(this, this);
        icone->Name = QStringLiteral("Image");
        icone->setPicture(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
        icone->setBounds(8, 8, 32, 32);
        lblMensagem = new TLabel(this, this);
        lblMensagem->Name = QStringLiteral("lblMensagem");
        lblMensagem->setCaption(texto);
        lblMensagem->setBounds(48, 8, 360, 60);
        chkRascunho = new TCheckBox(this, this);
        chkRascunho->Name = QStringLiteral("chkRascunho");
        chkRascunho->setCaption(QStringLiteral("Modo Rascunho."));
        chkRascunho->setBounds(8, 100, 300, 17);
        // Ticked from the start, so answering Yes without touching it gives a marked draft and no
        // emission row. A valid copy takes a deliberate untick.
        chkRascunho->setChecked(true);
        auto* sim = new TButton(this, this);
        sim->Name = QStringLiteral("btnSim");
        sim->setCaption(QStringLiteral("&Sim"));
        sim->setBounds(250, 92, 75, 25);
        sim->OnClick = [this](TObject*) { setModalResult(mrYes); };
        auto* nao = new TButton(this, this);
        nao->Name = QStringLiteral("btnNao");
        nao->setCaption(QStringLiteral("&Não"));
        nao->setBounds(335, 92, 75, 25);
        nao->OnClick = [this](TObject*) { setModalResult(mrNo); };
    }
    QString ClassName() const override { return QStringLiteral("TF_ReimpressaoCartaFrete"); }
    TLabel* lblMensagem = nullptr;
    TCheckBox* chkRascunho = nullptr;
};

// Switches the mark in the three copies together. The pointers are set by copiaCartaFrete, so the
// report must have been built before this is called.
void marcasSemValor(TPaginaCTe* p, bool visiveis) {
    for (report::Label* l : {p->pplblSemValor1, p->pplblSemValor2, p->pplblSemValor3})
        l->Visible = visiveis;
}

}  // namespace

// Builds two queries with the same text and different keys: 6 for letters printed for the first
// time and 5 for those printed before. One pipeline and one report serve both, and saidaCartaFrete
// points the pipeline at the one to print.
void criarCartaFreteCTe(TF_eDocCentro* form, TPaginaCTe* p) {
    p->Q_CartaFrete = NovaConsulta(form, QStringLiteral("Q_CartaFrete"), sqlCartaFrete(6));
    p->DS_CartaFrete = framework::fonte(form, QStringLiteral("DS_CartaFrete"), p->Q_CartaFrete);
    p->Q_CartaFreteImpressa = NovaConsulta(form, QStringLiteral("Q_CartaFreteImpressa"), sqlCartaFrete(5));
    p->dsCartaFreteImpressa = framework::fonte(form, QStringLiteral("dsCartaFreteImpressa"), p->Q_CartaFreteImpressa);
    p->qryImpressaocartaFrete =
        NovaConsulta(form, QStringLiteral("qryImpressaocartaFrete"),
                     {QStringLiteral("select ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA"),
                      QStringLiteral("  from KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO"),
                      QStringLiteral(" where ID_CTE_CARTA_FRETE = :sequencial_carta_frete")});
    // With cached updates a Post stays in memory until ApplyUpdates sends it through the InsertSQL
    // below. qryImpressaocartaFreteAfterPost does that, so without that handler the emission rows
    // would not reach the table.
    p->qryImpressaocartaFrete->CachedUpdates = true;
    auto* updImpressao = new TUpdateSQL(form);
    updImpressao->Name = QStringLiteral("updImpressaocartaFrete");
    updImpressao->InsertSQL = {
        QStringLiteral("insert into KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO"),
        QStringLiteral("       (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA)"),
        QStringLiteral("values (:ID_CTE_CARTA_FRETE_EMISSAO, :ID_CTE_CARTA_FRETE, :USUARIO, :DATA)")};
    p->qryImpressaocartaFrete->SetUpdateObject(updImpressao);
    // The two handlers split the work of registrarEmissaoCartaFrete: the first fills user and time
    // when Append opens the row, the second writes and commits it after Post.
    p->qryImpressaocartaFrete->AfterInsert = [p](TDataSet* d) { p->qryImpressaocartaFreteAfterInsert(d); };
    p->qryImpressaocartaFrete->AfterPost = [p](TDataSet* d) { p->qryImpressaocartaFreteAfterPost(d); };
    // Printing goes through this replaceable function and not straight to Print, so the output can
    // be redirected without touching saidaCartaFrete.
    p->enviarImpressora = [](TppReport& r) { r.Print(); };
    form->btnDocumentos->OnClick = [form](TObject* s) { form->btnDocumentosClick(s); };

    p->ppBDECartaFrete = new TppDBPipeline(form);
    p->ppBDECartaFrete->Name = QStringLiteral("ppBDECartaFrete");
    p->ppBDECartaFrete->DataSource = p->DS_CartaFrete;
    auto* r = new TppReport(form);
    p->ppCartaFrete = r;
    r->Name = QStringLiteral("ppCartaFrete");
    r->Title = QStringLiteral("Carta Frete");
    r->SetPaper(report::PaperSize::A4);
    // A4 is 210 mm wide, so two margins of 10 leave the 190 mm that copiaCartaFrete uses as its
    // width.
    r->LeftMargin = r->RightMargin = 10;
    r->TopMargin = r->BottomMargin = 8;
    r->DataPipeline = p->ppBDECartaFrete;
    r->PrintIfEmpty = false;
    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBandCartaFrete");
    detalhe->Height = 3 * 92;
    // The title and the line under it appear once at the top of the page, above the first copy.
    // Their text is set for each letter in ppCartaFreteBeforePrint.
    p->pplblcontrato = novo<TppLabel>(form, detalhe, "pplblcontrato", 60, 0, 80, 5);
    p->pplblcontrato->Font.setPointSize(10);
    p->pplblcontrato->Font.setBold(true);
    p->ppLabel278 = novo<TppLabel>(form, detalhe, "ppLabel278", 60, 5, 80, 4);
    p->ppLabel278->Font.setPointSize(8);
    // Puts the tops of the copies at 10, 102 and 194 mm. The first 10 mm are left for the title.
    for (int copia = 1; copia <= 3; ++copia)
        copiaCartaFrete(p, form, detalhe, 10 + (copia - 1) * 92, copia);
    // The notices and the header follow each letter's own contract registration and carrier.
    detalhe->BeforePrint = [p](report::Band*, bool&) { p->ppCartaFreteBeforePrint(); };
}

// Prepares the whole page for the letter the pipeline stands on. The same components serve all
// letters of a print, so whatever one letter sets must be set again, or cleared, for the next.
void TPaginaCTe::ppCartaFreteBeforePrint() {
    TPaginaCTe* p = this;
    // Reads through the pipeline and not from a fixed query, because the letters may come from
    // Q_CartaFrete or from Q_CartaFreteImpressa. With no open query or no rows the layout is left
    // as it was.
    TQuery* q = dynamic_cast<TQuery*>(p->ppBDECartaFrete->DataSource->DataSet());
    if (!q || !q->Active() || q->IsEmpty())
        return;
    for (report::Memo* m : {p->ppMemo1, p->ppMemo2, p->ppMemo3})
        m->Lines.clear();
    // A registration made of blanks counts as none after the trim.
    const QString ciot = texto(q, "REGISTRO_CIOT").trimmed();
    const bool comCiot = !ciot.isEmpty();
    if (comCiot) {
        for (report::Memo* m : {p->ppMemo1, p->ppMemo2, p->ppMemo3})
            m->Lines =
                QStringList{QStringLiteral("A T E N Ç Ã O"), QStringLiteral("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS"),
                            QStringLiteral("REGISTRO NO CIOT: ") + ciot};
        p->pplblcontrato->Caption = QStringLiteral("CONTRATO DE TRANSPORTES");
        p->ppLabel278->Caption = QStringLiteral("RODOVIÁRIO DE BENS");
    } else {
        // Without a CIOT each copy has a purpose of its own: the first warns whoever pays the
        // advance, the second is not valid for receiving freight and the third can be exchanged at
        // fuel stations. With a CIOT the three copies carry the same notice.
        p->ppMemo3->Lines =
            QStringList{QStringLiteral("A T E N Ç Ã O"), QStringLiteral("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"),
                        QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")};
        p->ppMemo1->Lines = QStringList{QStringLiteral("A T E N Ç Ã O"),
                                        QStringLiteral("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,"),
                                        QStringLiteral("PLACA E DADOS DO MOTORISTA")};
        p->ppMemo2->Lines =
            QStringList{QStringLiteral("A T E N Ç Ã O"), QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")};
        p->pplblcontrato->Caption = QStringLiteral("CARTA FRETE");
        // Cleared because an earlier letter with a CIOT in the same print may have filled it.
        p->ppLabel278->Caption.clear();
    }
    // The CT-e's documents by number, an NF-e's from its key.
    auto documentos = NovaConsulta({
        QStringLiteral("select DECODE(D.MODELO, '55', TO_CHAR(TO_NUMBER(SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9))), "
                       "D.NUMERO) NUMERO"),
        QStringLiteral("  from KEVRA_FIS.CTE_DOCUMENTO D"),
        QStringLiteral(" where D.ID_CTE = :id_cte"),
        QStringLiteral(" order by D.ID_CTE_DOCUMENTO"),
    });
    // Characters 26 to 34 of an NF-e key hold the document number, and TO_NUMBER drops its leading
    // zeros: 000001234 becomes 1234. Documents of other models use their NUMERO column.
    documentos->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(numero(q, "ID_CTE"));
    documentos->Open();
    QStringList numeros;
    for (documentos->First(); !documentos->Eof(); documentos->Next())
        numeros << texto(documentos.get(), "NUMERO");
    // Also runs with an empty list, which clears the numbers of the letter before.
    for (report::Label* l : p->notasCartaFrete)
        l->Caption = numeros.join(QStringLiteral(", "));
    // The carrier's header rule, for the emitter of this letter's CT-e; without a rule the
    // header is shown as designed.
    auto regra = NovaConsulta({
        QStringLiteral("select RETIRAR_CABECALHO_CARTA_FRETE from KEVRA_VEN.PARAMETROS"),
        QStringLiteral(" where SEQUENCIAL_TRANSPORTADORA = :emitente and RETIRAR_CABECALHO_CARTA_FRETE = 1"),
    });
    // The query asks for a parameter row that has the removal switched on, so an emitter with no
    // row and one with the switch off are treated alike.
    regra->ParamByName(QStringLiteral("emitente"))->SetAsFloat(numero(q, "EMITENTE_ID_ENTIDADE"));
    regra->Open();
    const bool retirar = !regra->IsEmpty();
    // A CIOT registration outweighs the removal rule: the header disappears only when the carrier
    // asks for it and the trip has no CIOT. The list holds plain components, so the cast is needed
    // to reach Visible.
    for (TComponent* c : p->cabecalhoCartaFrete)
        if (auto* item = dynamic_cast<report::Item*>(c))
            item->Visible = !retirar || comCiot;
    p->ppLabel278->Visible = !retirar || comCiot;
    p->pplblcontrato->Visible = !retirar;
    if (!retirar || comCiot) {
        // Loaded just when the header is shown. The unique_ptr takes over the pixmap and frees it
        // at the end of the block; without a logo the pictures get an empty image, so none is left
        // from an earlier letter.
        std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
        for (TComponent* c : p->cabecalhoCartaFrete)
            if (auto* imagem = dynamic_cast<report::Picture*>(c))
                imagem->Image = logo ? logo->toImage() : QImage();
    }
}

// Adds one emission row and has it committed by the time it returns: Append fires the handler that
// fills user and time, and Post fires the one that applies the update. Callers in a loop therefore
// commit letter by letter.
void TPaginaCTe::registrarEmissaoCartaFrete(double sequencial_carta_frete) {
    TQuery* q = qryImpressaocartaFrete;
    // The query serves mainly as a way to insert. Once open it stays on the rows of the letter it
    // was opened for, and later letters are appended to the same set with their own
    // ID_CTE_CARTA_FRETE.
    if (!q->Active()) {
        q->ParamByName(QStringLiteral("sequencial_carta_frete"))->SetAsFloat(sequencial_carta_frete);
        q->Open();
    }
    q->Append();
    // The key is drawn from the sequence before Post, because the InsertSQL takes it as a
    // parameter.
    q->FieldByName(QStringLiteral("ID_CTE_CARTA_FRETE_EMISSAO"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO")));
    q->FieldByName(QStringLiteral("ID_CTE_CARTA_FRETE"))->SetAsFloat(sequencial_carta_frete);
    q->Post();
}

void TPaginaCTe::qryImpressaocartaFreteAfterInsert(TDataSet* DataSet) {
    // User and time come from the database side, so the emission does not depend on the
    // workstation's clock.
    DataSet->FieldByName(QStringLiteral("USUARIO"))->SetAsString(UsuarioBanco());
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataHoraServidor());
}

void TPaginaCTe::qryImpressaocartaFreteAfterPost(TDataSet* DataSet) {
    // ApplyUpdates sends the cached row and CommitUpdates then empties the cache; without the
    // second call the next Post would send this row again. Both stand between iniciar and
    // confirmar, so the insert has a transaction of its own.
    TransacaoPropria t(qryImpressaocartaFrete->Database());
    t.iniciar();
    DataSet->ApplyUpdates();
    DataSet->CommitUpdates();
    t.confirmar();
}

namespace {

// Prints the letters of the query on the printer, or previews them; the caller records the
// emissions once a print went through.
void saidaCartaFrete(TPaginaCTe* p, TDataSource* fonte, bool imprimir) {
    // Must be set before the output: ppCartaFreteBeforePrint and the bound texts read whatever
    // this pipeline points to, and the previous call may have left it on the other list.
    p->ppBDECartaFrete->DataSource = fonte;
    TppReport* r = p->ppCartaFrete;
    if (imprimir) {
        r->DeviceType = QStringLiteral("Printer");
        r->ShowPrintDialog = false;
        p->enviarImpressora(*r);
    } else {
        r->DeviceType = QStringLiteral("Screen");
        VisualizaRelatorio(*r);
    }
}

}  // namespace

void TPaginaCTe::imprimeCartaFrete(bool p_imprimir) {
    // Keys 5 and 6 are emptied first, so letters of an earlier print do not come back. The loop
    // below then splits the selection between them by IMPRESSA, 1 going to key 5 and other values
    // to key 6.
    LimpaClausulaIn(5);
    LimpaClausulaIn(6);
    f->comBotoesDesabilitados([&] {
        TQuery* selecao = f->selecionarCTe();
        selecao->First();
        if (selecao->IsEmpty())
            recusar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        for (; !selecao->Eof(); selecao->Next()) {
            // The authorization test applies to FORMA_EMISSAO 1. A CT-e with another form of
            // emission passes whatever its SITUACAO.
            if (texto(selecao, "SITUACAO") != QLatin1String("A") &&
                selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
                avisar(QStringLiteral("O CT-e ") + texto(selecao, "NUMERO_DOCUMENTO") +
                       QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."));
                // Leaves out just this CT-e; the rest of the selection is still printed.
                continue;
            }
            InsereClausulaIn(selecao->FieldByName(QStringLiteral("IMPRESSA"))->AsInteger() == 1 ? 5 : 6,
                             numero(selecao, "ID_CTE"));
        }
        TPaginaCTe* p = this;
        // Opened after the keys are filled, because the letters are picked at that moment. They
        // also stay open afterwards, and geraNotaEntradaCartaFrete depends on that.
        p->Q_CartaFreteImpressa->Close();
        p->Q_CartaFreteImpressa->Open();
        p->Q_CartaFrete->Close();
        p->Q_CartaFrete->Open();
        if (!p->Q_CartaFrete->IsEmpty()) {
            // Each letter's emission is recorded before it is printed or previewed.
            for (p->Q_CartaFrete->First(); !p->Q_CartaFrete->Eof(); p->Q_CartaFrete->Next())
                registrarEmissaoCartaFrete(numero(p->Q_CartaFrete, "SEQUENCIAL_CARTA_FRETE"));
            // An earlier reprint may have left the mark on, since the report object is reused.
            marcasSemValor(p, false);
            saidaCartaFrete(p, p->DS_CartaFrete, p_imprimir);
        }
        // A mixed selection gives two outputs, first the new letters and then the reprints,
        // because the two follow different rules for the mark and the emission row.
        if (!p->Q_CartaFreteImpressa->IsEmpty())
            reimprimirCartaFrete(p_imprimir);
    });
}

void TPaginaCTe::reimprimirCartaFrete(bool imprimir) {
    controlarReimpressaoCartaFrete(imprimir);
}

// The table PARAMETROS_USUARIO_2VIA decides who may issue a valid second copy. A listed user is
// asked and may choose; the others get no question and receive a marked copy.
void TPaginaCTe::controlarReimpressaoCartaFrete(bool imprimir) {
    TPaginaCTe* p = this;
    TQuery* impressas = p->Q_CartaFreteImpressa;
    auto listado = NovaConsulta({QStringLiteral("select USUARIO from KEVRA_FIS.PARAMETROS_USUARIO_2VIA"),
                                 QStringLiteral(" where USUARIO = TRIM(USER)")});
    listado->Open();
    // A user who is not listed gets the copy with the mark and without an emission row.
    if (listado->IsEmpty()) {
        marcasSemValor(p, true);
        saidaCartaFrete(p, p->dsCartaFreteImpressa, imprimir);
        return;
    }
    QStringList numeros;
    for (impressas->First(); !impressas->Eof(); impressas->Next())
        numeros << FormatFloat(QStringLiteral("#0"), StrToFloatDef(texto(impressas, "NUMERO_CARTA_FRETE"), 0));
    // The numbers were turned back from their padded form for this question, so 0000000014567 is
    // shown as 14567.
    std::unique_ptr<TF_ReimpressaoCartaFrete> dialogo(new TF_ReimpressaoCartaFrete(
        Application, QStringLiteral("Carta Frete  Nº [") + numeros.join(QStringLiteral(", ")) +
                         QStringLiteral("] já impressa.") + QStringLiteral("\r\n") +
                         QStringLiteral("Deseja reimprimir?")));
    // Whatever is not a plain Yes, closing the window included, ends the reprint with nothing
    // printed or recorded.
    if (dialogo->ShowModal() != mrYes)
        return;
    const bool rascunho = dialogo->chkRascunho->Checked();
    // Set in both directions, so a valid copy after a draft loses the mark.
    marcasSemValor(p, rascunho);
    // A valid copy is one more emission of each letter, recorded before it goes out; a draft
    // is none.
    if (!rascunho)
        for (impressas->First(); !impressas->Eof(); impressas->Next())
            registrarEmissaoCartaFrete(numero(impressas, "SEQUENCIAL_CARTA_FRETE"));
    saidaCartaFrete(p, p->dsCartaFreteImpressa, imprimir);
}

// Works on the two queries as imprimeCartaFrete left them. If no print opened them, both parts are
// skipped.
void TPaginaCTe::geraNotaEntradaCartaFrete() {
    TPaginaCTe* p = this;
    // The letters of the last print: an entry note for each letter printed the first time, and
    // for a reprinted one while it has none.
    const auto gera = [](TQuery* q) {
        auto bloco = NovaConsulta({QStringLiteral("begin"),
                                   QStringLiteral("  KEVRA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:id_cte);"),
                                   QStringLiteral("end;")});
        bloco->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(numero(q, "ID_CTE"));
        bloco->ExecSQL();
    };
    if (p->Q_CartaFrete->Active())
        for (p->Q_CartaFrete->First(); !p->Q_CartaFrete->Eof(); p->Q_CartaFrete->Next())
            gera(p->Q_CartaFrete);
    TQuery* impressas = p->Q_CartaFreteImpressa;
    if (impressas->Active())
        for (impressas->First(); !impressas->Eof(); impressas->Next()) {
            // Looks up an entry note by the letter's own number. An empty result means there is
            // none yet, so a letter that already has its note is passed over however often it is
            // reprinted.
            const QVariant nota = BuscaValor(
                QStringLiteral("KEVRA_MAT.NOTA_ENTRADA"), QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"),
                QStringLiteral("SEQUENCIAL_CARTA_FRETE"), QString(), numero(impressas, "SEQUENCIAL_CARTA_FRETE"));
            if (VarToStr(nota).isEmpty())
                gera(impressas);
        }
}

void TF_eDocCentro::btnDocumentosClick(TObject*) {
    // The button belongs to the form, and the active page decides what it opens. With no active
    // document page the click does nothing.
    if (TPaginaDocumento* pagina = paginaDocumentoAtiva())
        pagina->documentos();
}

void TPaginaCTe::documentos() {
    documentosCTe();
}

// Opens the documents dialog over the ticked CT-e and deals with the entry notes once it is
// closed.
void TPaginaCTe::documentosCTe() {
    TQuery* selecao = f->selecionarCTe();
    // Emptied and refilled on each call, so key 16 holds the present selection and nothing from an
    // earlier one.
    LimpaClausulaIn(16);
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        InsereClausulaIn(16, numero(selecao, "ID_CTE"));
    f->comBotoesDesabilitados([&] {
        // The dialog receives two callbacks, so it can start a freight letter or the other preview
        // without knowing this page. They capture this and run while ShowModal keeps the function
        // alive.
        std::unique_ptr<TF_eDocImpressaoDocumentos> dialogo(new TF_eDocImpressaoDocumentos(
            f, [this](bool imprimir) { imprimeCartaFrete(imprimir); },
            [this](bool imprimir) { previewAbastecimentoViagem(imprimir); }));
        dialogo->ShowModal();
    });
    // Placed after the dialog because letters may be printed several times while it is open; the
    // queries then hold the letters of the last print.
    geraNotaEntradaCartaFrete();
}

// ---------------------------------------------------------------------------------------
// Undoing the invoicing of the trip's CT-e

void TF_eDocCentro::btnDesfazerFaturamentoCTeClick(TObject*) {
    paginaCTe->desfazerFaturamentoCTeSelecionados();
}

// Permission, selection check and confirmation come first, so declining the question leaves both
// the data and the buttons untouched.
void TPaginaCTe::desfazerFaturamentoCTeSelecionados() {
    VerificaPermissaoCTe();
    TQuery* selecao = f->selecionarCTe();
    selecao->First();
    verificaSelecaoFaturamento(selecao);
    if (!confirmar(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?")))
        return;
    // From here on, each way out has to enable the buttons again, which is why the catch below
    // repeats that call before passing the error on.
    f->habilitarBotoes(false, 0);
    try {
        // The loop goes over the ticked rows of the trip list, since it needs ID_CTE_VIAGEM along
        // with ID_CTE. Each CT-e is committed by itself, so if the third fails the first two
        // remain processed.
        for (Q_Viagem->First(); !Q_Viagem->Eof(); Q_Viagem->Next())
            if (Q_Viagem->FieldByName(QStringLiteral("SEL"))->AsInteger() == 1)
                desfazerFaturamentoCTe(Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger(),
                                       Q_Viagem->FieldByName(QStringLiteral("ID_CTE"))->AsInteger());
    } catch (...) {
        f->habilitarBotoes(true, 0);
        // The ticks are put back after a failure as well, so the user finds the same selection.
        remarcarSelecaoCTe(selecao);
        throw;
    }
    MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
    remarcarSelecaoCTe(selecao);
    f->habilitarBotoes(true, 0);
}

void TPaginaCTe::desfazerFaturamentoCTe(int id_viagem, int id_cte) {
    // Decided by whether Q_VerificaFat_NFe_CTe is open with rows, not by the arguments, so the
    // query must be in its final state before the loop that calls this starts.
    const bool romaneio = Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty();
    auto q = NovaConsulta({
        QStringLiteral("begin"),
        romaneio ? QStringLiteral("  KEVRA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :p_id_cte);")
                 : QStringLiteral("  KEVRA_FIS.PKG_CTE.DESFATURAR_CTE(:p_id_viagem, :p_id_cte);"),
        QStringLiteral("  commit;"),
        QStringLiteral("end;"),
    });
    // The other block has no :p_id_viagem, since it passes a fixed 0, so the parameter is bound
    // just when the text contains it.
    if (!romaneio)
        q->ParamByName(QStringLiteral("p_id_viagem"))->SetAsInteger(id_viagem);
    q->ParamByName(QStringLiteral("p_id_cte"))->SetAsInteger(id_cte);
    // The commit is part of the block, so it takes effect only if the package call succeeds; an
    // error goes up to desfazerFaturamentoCTeSelecionados.
    q->ExecSQL();
}
