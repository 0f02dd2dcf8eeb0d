// The received-documents page: its list and grid, the view of the centre opened on an entry
// note, and the facades' step for the list's current row (the XML export and the lines around
// the DANFE or DACTE are the same for both centres; the document itself is each centre's).

#include "edoc/common/U_eDocPaginaDFe.h"

#include <QFile>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA_Arquivos.h"

namespace {

// Opens the list of received documents for an entry note and routes print, preview and export to
// the list's current row. Control enters through abrirNotasDestinadas, which runs the query when
// the caller's identifier equals this constant; the operations then go through
// tratarDocumentoDestinado, which asks notaImportadaAtual before doing anything. Export is handled
// here from the stored XML, while a DANFE or DACTE is requested from the transport and its PDF is
// opened. The list query, the stored-XML query and vTipo are shared state, so the XML query has to
// be opened for the current row before its field is read.
const QString kEntradaNova = QStringLiteral("Ex_F_Nota_Entrada_Novo");

}  // namespace

// The default ignores the kind of document, so NF-e and CT-e get the same line unless a transport
// overrides it.
QString TTransporteDFe::buscaDocumentoDestinado(bool) const {
    return QStringLiteral("Buscando documento eletrônico...");
}

// Everything is created with the form as owner. The order follows the dependencies: query, then
// data source, then the grid and label bound to it. The transport is not touched here because the
// centre sets it afterwards.
TPaginaDFe::TPaginaDFe(TF_eDocCentro* form, TTabSheet* aba) : TComponent(form), TPaginaDocumento(form) {
    Name = QStringLiteral("PaginaDFe");
    TabSheetDFe = aba;
    Q_NotasDestinadas = NovaConsulta(form, QStringLiteral("Q_NotasDestinadas"), sqlNotasDestinadas());
    DS_NotasDestinadas = framework::fonte(form, QStringLiteral("DS_NotasDestinadas"), Q_NotasDestinadas);
    Q_XMLMDeExportados = NovaConsulta(form, QStringLiteral("Q_XMLMDeExportados"), sqlXMLMDeExportados());
    SalvarXMLDFe = new TSaveDialog(form);
    SalvarXMLDFe->Name = QStringLiteral("SalvarXMLDFe");

    cxGridDFe = new TcxGrid(form, TabSheetDFe);
    cxGridDFe->Name = QStringLiteral("cxGridDFe");
    cxGridDFe->setBounds(0, 32, 990, 220);
    cxGridDBTDFe = new TcxGridDBTableView(form);
    cxGridDBTDFe->Name = QStringLiteral("cxGridDBTDFe");
    cxGridDBTDFe->setDataSource(DS_NotasDestinadas);
    // Field names are plain ASCII and go through fromLatin1; titles carry accents ("Série",
    // "Emissão") and need fromUtf8, or they would show as broken characters.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"ESPECIE", "Esp", 45},
                   {"NOTA_ENTRADA", "Documento", 80},
                   {"SERIE", "Série", 40},
                   {"NOME_EMITENTE", "Emitente", 240},
                   {"CNPJ_EMITENTE", "CNPJ Emitente", 120},
                   {"DATA_EMISSAO", "Emissão", 120},
                   {"VALOR_TOTAL", "Valor Total", 90},
                   {"SITUACAO", "Situação", 80},
                   {"CHAVE_ACESSO_NFE", "Chave Acesso", 300}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col = cxGridDBTDFe->CreateColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        // Each column is read-only: the grid is for choosing the current row, which is what the
        // operations act on.
        col->ReadOnly = true;
    }
    cxGridDFe->setActiveView(cxGridDBTDFe);

    auto* rotulo = new TLabel(form, TabSheetDFe);
    rotulo->Name = QStringLiteral("lblChaveDFe");
    rotulo->setCaption(QStringLiteral("Chave de Acesso:"));
    rotulo->setBounds(8, 8, 110, 16);
    DBText18 = new TDBText(form, TabSheetDFe);
    DBText18->Name = QStringLiteral("DBText18");
    DBText18->setBounds(120, 8, 420, 16);
    DBText18->setFontBold(true);
    DBText18->setDataSource(DS_NotasDestinadas);
    DBText18->setDataField(QStringLiteral("CHAVE_ACESSO_NFE"));
    // The click is passed to the form's handler, with the label as sender; the lambda holds the
    // form's pointer, so the label must not outlive the form.
    DBText18->OnClick = [form](TObject* s) { form->DBText4Click(s); };
}

// Descending IMPORTADA puts 1 ahead of 0. The order matters beyond display, since
// abrirNotasDestinadas tests the row that is current right after opening, which is the first one.
QStringList TPaginaDFe::sqlNotasDestinadas() {
    return {QStringLiteral("select d.IMPORTADA, d.ESPECIE, d.NOTA_ENTRADA, d.SERIE, d.CHAVE_ACESSO_NFE, d.SITUACAO,"),
            QStringLiteral("       d.NOME_EMITENTE, d.CNPJ_EMITENTE, d.DATA_EMISSAO, d.VALOR_TOTAL, d.CODIGO_EMPRESA,"),
            QStringLiteral("       d.ID_NOTA_FISCAL, d.ID_NOTA_DESTINADA"),
            QStringLiteral("  from KEVRA_NFE.NOTAS_DESTINADAS d"),
            QStringLiteral(" where d.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            QStringLiteral(" order by d.IMPORTADA desc, d.ESPECIE desc, d.NOTA_ENTRADA")};
}

QStringList TPaginaDFe::sqlXMLMDeExportados() {
    return {QStringLiteral("select ARQUIVO_ZIP_NOME, ARQUIVO_XML"),
            QStringLiteral("  from KEVRA_NFE.XML_MDE_EXPORTADOS"), QStringLiteral(" where CHAVE_ACESSO = :chave")};
}

// ---------------------------------------------------------------------------------------------
// The view of an entry note.

bool TPaginaDFe::abrirNotasDestinadas(int id_nota_fiscal) {
    // Closed before the caller is tested, so a call from another screen also leaves the list
    // closed and notaImportadaAtual answers false from then on.
    Q_NotasDestinadas->Close();
    if (vIdentificador != kEntradaNova)
        return false;
    Q_NotasDestinadas->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->Open();
    return notaImportadaAtual();
}

void TPaginaDFe::mostrarDocumentosDestinados() {
    // mostrarSomente comes first; the individual controls are then hidden or shown on top of what
    // it set.
    f->mostrarSomente(TabSheetDFe);
    f->caixaModo.comboModo->setEnabled(false);
    f->Panel1->setVisible(true);
    for (QWidget* c : std::initializer_list<QWidget*>{
             f->avisosServico->pnlVerificaCertificado, f->paginaNFe->Pnl_Impressao, f->paginaNFe->GroupCancelamento,
             f->caixaModo.GroupBoxEdoc, f->lblOperacoes, f->lblExtras, f->btnEnvia, f->btnResolve, f->btnComprovante,
             f->btnDocumentos, f->btnTermoCompromisso, f->btnEncerra, f->btnInutiliza, f->BtnCertificados,
             f->btnCancela, f->btnReenvia, f->BtnMonitoramento})
        c->setVisible(false);
    for (QWidget* c : std::initializer_list<QWidget*>{f->btnPreview, f->btnImprime, f->btnExporta})
        c->setVisible(true);
    // Upper-cased so that "NFe" and "NFE" count as the same kind. With any other kind, or none,
    // the captions stay as they were.
    const QString especie = Q_NotasDestinadas->FieldByName(QStringLiteral("ESPECIE"))->AsString().toUpper();
    if (especie == QLatin1String("NFE")) {
        f->LblDanfeDacte->setCaption(QStringLiteral("DANFE"));
        TabSheetDFe->setCaption(QStringLiteral(" NFe "));
    } else if (especie == QLatin1String("CTE")) {
        f->LblDanfeDacte->setCaption(QStringLiteral("DACTE"));
        TabSheetDFe->setCaption(QStringLiteral(" CTe "));
    }
    f->LblDanfeDacte->setLeft(14);
    f->btnImprime->setLeft(11);
    f->btnPreview->setLeft(90);
    f->btnExporta->setLeft(169);
    f->btnExporta->setWidth(75);
    // Active and IsEmpty are tested before the field is read, so a closed or empty parameter query
    // skips the whole certificate step.
    if (f->Q_ParametrosVendas->Active() && !f->Q_ParametrosVendas->IsEmpty() &&
        f->Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger() == 1) {
        // The company's settings and the certificate's warning; no contingency here.
        f->abrirParametrosEmpresa();
        // The panel was hidden in the loop above and comes back just in this case, after the
        // expiry check has run.
        if (transporte->verificaCertificadoDestinados()) {
            f->VerificaVencimentoCertificado(QStringLiteral("nfe"));
            f->avisosServico->pnlVerificaCertificado->setVisible(true);
        }
        f->paginaNFe->Pnl_Impressao->setVisible(false);
        f->setClientSize(1060, 531);
    }
}

// ---------------------------------------------------------------------------------------------
// The facades' step.

bool TPaginaDFe::notaImportadaAtual() {
    // The order of the tests matters: the field is read last, once the list is known to be open
    // and to hold a row.
    return vIdentificador == kEntradaNova && Q_NotasDestinadas->Active() && !Q_NotasDestinadas->IsEmpty() &&
           Q_NotasDestinadas->FieldByName(QStringLiteral("IMPORTADA"))->AsInteger() == 1;
}

bool TPaginaDFe::tratarDocumentoDestinado(const QString& tipo) {
    // False tells the caller that the document is not this page's subject and that nothing ran.
    // True means that it was handled, even when the step failed and the failure was logged.
    if (!notaImportadaAtual())
        return false;
    // Set before the step runs, because processarDocumentoDestinado chooses its path by it and the
    // transport reads it to tell "Imprimir" from "Visualizar".
    vTipo = tipo;
    try {
        processarDocumentoDestinado();
    } catch (const EAbort&) {
        // The refusal was shown.
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
    return true;
}

void TPaginaDFe::processarDocumentoDestinado() {
    f->RichProgresso->Clear();
    // Export leaves before the kind is examined, so it does not depend on ESPECIE being NFE or
    // CTE.
    if (vTipo == QLatin1String("Exportar")) {
        exportarDocumentoDestinado();
        return;
    }
    const QString especie = Q_NotasDestinadas->FieldByName(QStringLiteral("ESPECIE"))->AsString().toUpper();
    const bool nfe = especie == QLatin1String("NFE");
    if (!nfe && especie != QLatin1String("CTE"))
        return;
    const bool desenha = transporte->desenhaDocumentoDestinado();
    // Opening the stored XML here is more than a check: xmlDocumentoDestinado reads the row this
    // leaves current. The Abort ends in tratarDocumentoDestinado, which swallows it because the
    // box has already told the user.
    if (desenha && !abrirXMLDocumentoDestinado()) {
        MessageDlg(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), mtWarning, mbOK);
        Abort();
    }
    f->exibirLog(transporte->buscaDocumentoDestinado(nfe), clBlack);
    // This comes after the search line, so a document that may not be drawn leaves that line in
    // the log and stops without an error.
    if (desenha && !documentoDestinadoParaDesenhar())
        return;
    f->exibirLog(
        (nfe ? QStringLiteral("Realizando download da NF-e ") : QStringLiteral("Realizando download da CT-e ")) +
            Q_NotasDestinadas->FieldByName(QStringLiteral("NOTA_ENTRADA"))->AsString() + QStringLiteral(" ..."),
        clBlack);
    const QString pdf = transporte->requisitarDocumentoDestinado(nfe);
    // An empty name is a normal end, not a failure: there is no file to open, so the success line
    // is skipped too.
    if (pdf.isEmpty())
        return;
    f->exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clGreen);
    // JuntaPDFs takes a list, so the single PDF is passed as a list of one and the file it returns
    // is opened.
    AbreArquivo(JuntaPDFs({pdf}, edoc::nomePdfJuntado(nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes"))));
}

bool TPaginaDFe::abrirXMLDocumentoDestinado() {
    // Closed before the key is bound again, so the row of a previously chosen document cannot
    // remain current.
    Q_XMLMDeExportados->Close();
    Q_XMLMDeExportados->ParamByName(QStringLiteral("chave"))
        ->SetAsString(Q_NotasDestinadas->FieldByName(QStringLiteral("CHAVE_ACESSO_NFE"))->AsString());
    Q_XMLMDeExportados->Open();
    return !Q_XMLMDeExportados->IsEmpty();
}

bool TPaginaDFe::documentoDestinadoParaDesenhar() {
    // The comparison is exact, without the upper-casing used for ESPECIE: "FECHADA" would not
    // pass.
    return Q_NotasDestinadas->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("Fechada") &&
           !f->paginaNFSe->ativa();
}

QString TPaginaDFe::xmlDocumentoDestinado() {
    const QVariant xml = Q_XMLMDeExportados->FieldByName(QStringLiteral("ARQUIVO_XML"))->Value();
    // A field delivered as bytes is decoded as UTF-8; a text field is taken as it is. A null field
    // gives an empty string.
    return xml.typeId() == QMetaType::QByteArray ? QString::fromUtf8(xml.toByteArray()) : xml.toString();
}

void TPaginaDFe::exportarDocumentoDestinado() {
    if (!abrirXMLDocumentoDestinado()) {
        f->exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), clRed);
        return;
    }
    SalvarXMLDFe->Filter = QStringLiteral("Xml Files (.xml)|.xml");
    // The suggested name is the stored name plus the extension: "abc" is offered as "abc.xml". The
    // user can still change it in the dialog.
    SalvarXMLDFe->FileName =
        Q_XMLMDeExportados->FieldByName(QStringLiteral("ARQUIVO_ZIP_NOME"))->AsString() + QStringLiteral(".xml");
    // Only a save is reported as one.
    if (!SalvarXMLDFe->Execute())
        return;
    QFile arquivo(SalvarXMLDFe->FileName);
    // Truncate empties an existing file, so a shorter XML leaves no tail of the old one. The
    // exception reaches tratarDocumentoDestinado, which logs it in red.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + SalvarXMLDFe->FileName);
    const QVariant xml = Q_XMLMDeExportados->FieldByName(QStringLiteral("ARQUIVO_XML"))->Value();
    // Bytes are written unchanged, so the file equals what the store holds; decoding and encoding
    // again could alter them. Text is encoded as UTF-8.
    arquivo.write(xml.typeId() == QMetaType::QByteArray ? xml.toByteArray() : xml.toString().toUtf8());
    arquivo.close();
    f->exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), clGreen);
}

// ---------------------------------------------------------------------------------------------
// The page's operations: print, preview and XML export of the current received document. The
// documents are another issuer's, already authorised: the view hides Envia, Resolve, Cancela and
// Reenvia Email and the status box (mostrarDocumentosDestinados, FormShow), so those operations
// and the status are refused here; its list has no ticks (the selection bar is hidden).

bool TPaginaDFe::ativa() {
    return notaImportadaAtual();
}

void TPaginaDFe::selecionarTodos(int) {}

void TPaginaDFe::inverterSelecao() {}

void TPaginaDFe::enviar() {
    operacaoIndisponivel();
}

void TPaginaDFe::resolver() {
    operacaoIndisponivel();
}

void TPaginaDFe::cancelar() {
    operacaoIndisponivel();
}

void TPaginaDFe::exportarXml() {
    // The answer is ignored: when the current row was not imported, the call does nothing and
    // shows nothing.
    tratarDocumentoDestinado(QStringLiteral("Exportar"));
}

void TPaginaDFe::visualizar() {
    tratarDocumentoDestinado(QStringLiteral("Visualizar"));
}

void TPaginaDFe::imprimir() {
    tratarDocumentoDestinado(QStringLiteral("Imprimir"));
}

void TPaginaDFe::reenviarEmail() {
    operacaoIndisponivel();
}

void TPaginaDFe::atualizarStatus() {
    paginaIndisponivel();
}

// The received documents are NF-e and CT-e the authority addressed: the NF-e mode stands.
void TPaginaDFe::alterarModo() {
    f->paginaNFe->alterarModo();
}
