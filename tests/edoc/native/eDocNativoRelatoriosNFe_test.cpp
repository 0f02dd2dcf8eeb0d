#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "../../platform/report/PdfText.h"
#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// Load 8701: note 8701 authorised with 30 items and two titles, note 8702 in typing with three
// items and its instalments, the return note 8703 with a customer's voucher.
class RelatoriosNFeNativo : public nfeteste::CentroNFe {
protected:
    // The centre on load 8701 with exactly the given notes ticked; `act` runs while it is shown.
    void abrirRomaneio(const QList<int>& ids, const std::function<void(TF_eDoc_Nativo*)>& act,
                       screen::ScreenScript& script) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 8701);
        script.expectModal<TF_eDoc_Nativo>([act, ids](TF_eDoc_Nativo* f) {
            for (f->paginaNFe->Q_Romaneio->First(); !f->paginaNFe->Q_Romaneio->Eof();
                 f->paginaNFe->Q_Romaneio->Next()) {
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(
                    ids.contains(f->paginaNFe->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger()) ? 1 : 0);
                f->paginaNFe->Q_Romaneio->Post();
            }
            act(f);
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    // The next preview window's report written as a PDF; the text of each of its pages.
    void guardarPreview(screen::ScreenScript& script, QStringList& paginas) {
        script.expectModal<TF_Preview>([this, &paginas](TF_Preview* p) {
            const QString pdf = pdfs.filePath(QStringLiteral("r%1.pdf").arg(++gravados));
            report::ReportExport::writePdf(p->ppViewer1->report(), pdf);
            paginas = reporttest::pdfPages(pdf);
            p->setModalResult(mrOk);
        });
    }
    // The receipts choice with the given boxes ticked, previewed.
    static void escolher(screen::ScreenScript& script, bool entrega, bool canhotos) {
        script.expectModal<TF_eDoc_Impressao_Comprovantes>([entrega, canhotos](TF_eDoc_Impressao_Comprovantes* d) {
            d->cbxComprovanteEntrega->setChecked(entrega);
            d->cbxRelacaoCanhotos->setChecked(canhotos);
            d->cbxControleCanhoto->setChecked(false);
            d->cbxRomaneioExpedicao->setChecked(false);
            d->B_Visualiza->Click();
        });
    }
    // A fresh centre in place of the one used, as the factory hands one out for each opening.
    void renovar() {
        if (guarda)
            guarda->Free();
        QCoreApplication::processEvents();
        novoCentro();
    }
    // The delivery receipt of the note, previewed from "Comprovantes"; the text of its pages.
    QStringList comprovante(int nota) {
        QStringList paginas;
        screen::ScreenScript script;
        abrirRomaneio(
            {nota},
            [&](TF_eDoc_Nativo* f) {
                escolher(script, true, false);
                guardarPreview(script, paginas);
                f->btnComprovante->Click();
            },
            script);
        EXPECT_TRUE(script.satisfied());
        return paginas;
    }
    QTemporaryDir pdfs;
    int gravados = 0;
};

}  // namespace

// Thirty items make three pages of 13, 13 and 4 lines, each in a first and a second copy on one
// sheet; the totals close the third page only, the others say the receipt goes on; the order's
// slaughter traceability follows on a page of its own.
TEST_F(RelatoriosNFeNativo, DeliveryReceiptPrintsEachPageInTwoCopiesWithTheTotalsOnTheLast) {
    const QStringList paginas = comprovante(8701);
    ASSERT_EQ(paginas.size(), 4) << paginas.join("\n=====\n").toStdString();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString& p = paginas[i];
        EXPECT_EQ(p.count(QStringLiteral("COMPROVANTE DE ENTREGA")), 2);
        EXPECT_EQ(p.count(QStringLiteral("1a. Via")), 1);
        EXPECT_EQ(p.count(QStringLiteral("2a. Via")), 1);
        EXPECT_EQ(p.count(QStringLiteral("Página %1 de 3").arg(i + 1)), 2);
        EXPECT_EQ(p.count(QStringLiteral("Total de Itens: 30")), i == 2 ? 2 : 0);
        EXPECT_EQ(p.count(QStringLiteral("Continua na próxima página")), i == 2 ? 0 : 2);
        EXPECT_TRUE(p.contains(QStringLiteral("8701-1 venc. 15/01/2027 R$ 4.000,00")));
        EXPECT_TRUE(p.contains(QStringLiteral("Mercado Serra Azul Ltda")));
    }
    // Lines 13 and 14 fall on pages 1 and 2, item 30 on page 3.
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("CORTE BOVINO 13")));
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("CORTE BOVINO 14")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("CORTE BOVINO 14")));
    EXPECT_TRUE(paginas[2].contains(QStringLiteral("CORTE BOVINO 30")));
    EXPECT_TRUE(paginas[2].contains(QStringLiteral("R$ 8.370,00")));
    EXPECT_TRUE(paginas[3].contains(QStringLiteral("RASTREABILIDADE DO ABATE")));
    EXPECT_TRUE(paginas[3].contains(QStringLiteral("1202")));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 13 AND NUMERO = 8701").toInt(), 1);
}

// The payment receipt closes the note when the company asks for it, unless the orders have
// traceability to show.
TEST_F(RelatoriosNFeNativo, PaymentReceiptFollowsTheSettingWhenNoTraceabilityIsShown) {
    struct Caso {
        int recibo;
        bool rastreabilidade;
        bool esperado;
    };
    for (const Caso& c : {Caso{1, false, true}, Caso{1, true, false}, Caso{0, false, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.recibo).arg(c.rastreabilidade).toStdString());
        db.exec(
            QStringLiteral("UPDATE KEVRA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = %1 WHERE CODIGO_EMPRESA = 1")
                .arg(c.recibo));
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.RASTREABILIDADE_ABATE SET SEQUENCIAL_PEDIDO = %1 WHERE "
                               "ID_RASTREABILIDADE_ABATE IN (8701, 8702)")
                    .arg(c.rastreabilidade ? 8701 : 87019));
        renovar();
        const QStringList paginas = comprovante(8701);
        const QString texto = paginas.join(QLatin1Char('\n'));
        EXPECT_EQ(texto.contains(QStringLiteral("a importância de R$ 8.370,00")), c.esperado) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("RASTREABILIDADE DO ABATE")), c.rastreabilidade);
    }
}

// A receipt that cannot reach its printer says why and ends the receipts: the stub relation
// ticked after it is not printed.
TEST_F(RelatoriosNFeNativo, APrinterFailureOfTheReceiptIsShownAndEndsTheReceipts) {
    screen::ScreenScript script;
    abrirRomaneio(
        {8701},
        [&](TF_eDoc_Nativo* f) {
            TppReport* recibo = f->paginaNFe->relatoriosNFe().ppComprovante;
            recibo->ShowPrintDialog = false;
            recibo->PrinterSetup.PrinterName = QStringLiteral("SEM_IMPRESSORA_8701");
            script.expectModal<TF_eDoc_Impressao_Comprovantes>([](TF_eDoc_Impressao_Comprovantes* d) {
                d->cbxComprovanteEntrega->setChecked(true);
                d->cbxRelacaoCanhotos->setChecked(true);
                d->B_Imprime->Click();
            });
            script.expectMessage(
                QStringLiteral("Não foi possível imprimir o Comprovante de Entrega:\rImpressora não "
                               "encontrada: SEM_IMPRESSORA_8701"));
            f->btnComprovante->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

// The stub control is made for the note the walk of the selection ends on: with two notes of
// the load issued on different days, the period is the last note's day.
TEST_F(RelatoriosNFeNativo, TheStubControlIsMadeForTheNoteTheSelectionEndsOn) {
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('02/11/2026', 'DD/MM/YYYY') WHERE "
        "ID_NOTA_FISCAL = 8701");
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('03/11/2026', 'DD/MM/YYYY') WHERE "
        "ID_NOTA_FISCAL = 8703");
    QString periodo;
    screen::ScreenScript script;
    abrirRomaneio(
        {8701, 8703},
        [&](TF_eDoc_Nativo* f) {
            script.expectModal<TF_eDoc_Impressao_Comprovantes>([](TF_eDoc_Impressao_Comprovantes* d) {
                d->cbxComprovanteEntrega->setChecked(false);
                d->cbxRelacaoCanhotos->setChecked(false);
                d->cbxControleCanhoto->setChecked(true);
                d->cbxRomaneioExpedicao->setChecked(false);
                d->B_Visualiza->Click();
            });
            // The stub control's own list, read while its preview is shown.
            script.expectModal<TF_Preview>([f, &periodo](TF_Preview* p) {
                for (TComponent* c : f->Components())
                    if (auto* controle = dynamic_cast<TF_RRelacaoCanhotoMotorista*>(c))
                        periodo = controle->Q_Relatorio->ParamByName("DATA_INICIAL")->AsString() + " " +
                                  controle->Q_Relatorio->ParamByName("DATA_FINAL")->AsString() + " " +
                                  controle->Q_Relatorio->ParamByName("SEQUENCIAL_ROMANEIO")->AsString();
                p->setModalResult(mrOk);
            });
            f->btnComprovante->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(periodo, QStringLiteral("03/11/2026 03/11/2026 8701"));
}

// Notes not yet valid go to the conference report: one page a note with its items and the
// instalments of value; a cancelled note without the company's stamp is refused.
TEST_F(RelatoriosNFeNativo, ConferenceReportShowsTheNoteItsItemsAndItsInstalments) {
    QStringList paginas;
    screen::ScreenScript script;
    abrirRomaneio(
        {8702},
        [&](TF_eDoc_Nativo* f) {
            guardarPreview(script, paginas);
            f->btnPreview->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    ASSERT_EQ(paginas.size(), 1);
    const QString& p = paginas[0];
    for (const char* esperado : {"Documento", "para", "Conferência", "Mercado Serra Azul Ltda", "55.666.777/0001-90",
                                 "Rua das Araucárias,451 Loja 3", "CORTE BOVINO 01", "CORTE BOVINO 03", "20/01/2027",
                                 "50,00", "58,00", "PAGAMENTO A PRAZO"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(esperado))) << esperado << "\n" << p.toStdString();
    EXPECT_FALSE(p.contains(QStringLiteral("20/03/2027")));  // the instalment of no value

    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 8702");
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = 0 WHERE CODIGO_EMPRESA = 1");
    renovar();
    screen::ScreenScript cancelada;
    abrirRomaneio(
        {8702},
        [&](TF_eDoc_Nativo* f) {
            cancelada.expectMessage(
                QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"));
            f->btnPreview->Click();
        },
        cancelada);
    EXPECT_TRUE(cancelada.satisfied());
}

// The conference report reads the note's view: note 8702 with freight by the emitter and its
// carrier, insurance, discount, other expenses, IPI and the poverty fund on one item (apart from
// its ICMS), an item returned by value only (no quantity) and an instalment of no value (left
// out); the payment form and the freight mode are the note's own.
TEST_F(RelatoriosNFeNativo, ConferenceDataAreTheNotesOwnTotalsTransportAndItems) {
    TRelatoriosNFe& r = form->paginaNFe->relatoriosNFe();
    LimpaClausulaIn(5);
    InsereClausulaIn(5, 8702);
    const auto abrir = [&] {
        r.Q_DanfeConferencia->Close();
        r.Q_DanfeConferencia->Open();
        EXPECT_EQ(r.Q_DanfeConferencia->RecordCount(), 1);
        return r.Q_DanfeConferencia;
    };
    TQuery* n = abrir();
    const auto valor = [&](TQuery* q, const char* campo) { return q->FieldByName(QLatin1String(campo))->AsFloat(); };
    const auto texto = [&](TQuery* q, const char* campo) { return q->FieldByName(QLatin1String(campo))->AsString(); };
    EXPECT_DOUBLE_EQ(valor(n, "VALOR_FRETE"), 12.50);
    EXPECT_DOUBLE_EQ(valor(n, "VALOR_SEGURO"), 3.20);
    EXPECT_DOUBLE_EQ(valor(n, "VALOR_DESCONTO"), 1.10);
    EXPECT_DOUBLE_EQ(valor(n, "DESPESAS_ACESSORIAS"), 2.40);
    EXPECT_DOUBLE_EQ(valor(n, "VALOR_IPI"), 1.80);
    EXPECT_NEAR(valor(n, "VALOR_ICMS"), 2.16 + 5.04 + 6.48 - 0.72, 1e-9);
    EXPECT_DOUBLE_EQ(valor(n, "BASE_CALCULO_ICMS_ST"), 0);
    EXPECT_DOUBLE_EQ(valor(n, "TOTAL_PRODUTOS"), 108.00);
    EXPECT_EQ(texto(n, "XNOME_TRANS"), QString::fromUtf8("Rodoviário Planalto Transportes S.A."));
    EXPECT_EQ(texto(n, "XMUN_TRANS"), QString::fromUtf8("Maringá"));
    EXPECT_EQ(texto(n, "IE_TRANS"), QStringLiteral("555000111"));
    EXPECT_EQ(texto(n, "MARCA"), QStringLiteral("KEVRA"));
    EXPECT_EQ(texto(n, "INFORMACOES_ADICIONAIS_FISCO"), QStringLiteral("Pedido 8702 conferido na expedicao"));
    EXPECT_EQ(texto(n, "INFORMACOES_COMPLEMENTARES"), QStringLiteral("Entrega no horario comercial"));
    const struct {
        const char* coluna;
        int codigo;
        const char* campo;
        const char* esperado;
    } codigos[] = {
        {"FORMA_PAGAMENTO", 0, "DESCRICAO_FATURAMENTO", "PAGAMENTO A VISTA"},
        {"FORMA_PAGAMENTO", 1, "DESCRICAO_FATURAMENTO", "PAGAMENTO A PRAZO"},
        {"FORMA_PAGAMENTO", 2, "DESCRICAO_FATURAMENTO", "OUTROS"},
        {"MODALIDADE_FRETE", 0, "MODALIDADE_FRETES", "0-Emitente"},
        {"MODALIDADE_FRETE", 1, "MODALIDADE_FRETES", "1-Dest/Rem"},
        {"MODALIDADE_FRETE", 2, "MODALIDADE_FRETES", "2-Terceiros"},
        {"MODALIDADE_FRETE", 9, "MODALIDADE_FRETES", "9-Sem Frete"},
    };
    for (const auto& c : codigos) {
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET %1 = %2 WHERE ID_NOTA_FISCAL = 8702")
                    .arg(QLatin1String(c.coluna))
                    .arg(c.codigo));
        EXPECT_EQ(texto(abrir(), c.campo), QLatin1String(c.esperado)) << c.coluna << " " << c.codigo;
    }

    r.ppDetailBand2BeforePrint();
    TQuery* i = r.Q_DanfeConferenciaItem;
    ASSERT_EQ(i->RecordCount(), 3);
    i->First();
    EXPECT_DOUBLE_EQ(valor(i, "QUANTIDADE"), 1.5);
    i->Next();
    EXPECT_EQ(texto(i, "DESCRICAO"), QStringLiteral("CORTE BOVINO 02 RESFRIADO LOTE 0211"));
    EXPECT_NEAR(valor(i, "VALOR_ICMS"), 5.04 - 0.72, 1e-9);
    EXPECT_DOUBLE_EQ(valor(i, "ALIQUOTA_ICMS"), 12);
    EXPECT_DOUBLE_EQ(valor(i, "VALOR_IPI"), 1.80);
    EXPECT_DOUBLE_EQ(valor(i, "ALIQUOTA_IPI"), 5);
    i->Next();
    EXPECT_DOUBLE_EQ(valor(i, "QUANTIDADE"), 0) << "returned by value only";
    EXPECT_DOUBLE_EQ(valor(i, "TOTAL_ITEM"), 54.00);

    r.ppGroupHeaderBand2BeforePrint();
    TQuery* f = r.Q_DanfeConferenciaFatura;
    QStringList parcelas;
    for (f->First(); !f->Eof(); f->Next())
        parcelas << texto(f, "NDUP") + QLatin1Char(' ') + QString::number(valor(f, "VDUP"));
    EXPECT_EQ(parcelas, (QStringList{QStringLiteral("1 50"), QStringLiteral("2 58")}));
}

// The return vouchers not used yet of the current note, and the note's pallet voucher.
TEST_F(RelatoriosNFeNativo, VouchersOfTheCurrentNoteArePreviewedWhenItHasAny) {
    struct Caso {
        int nota;
        const char* voucher;
        const char* pallet;
    };
    for (const Caso& c : {Caso{8703, "VOUCHER", nullptr}, Caso{8701, nullptr, "VALE PALLET"}}) {
        SCOPED_TRACE(c.nota);
        renovar();
        QStringList voucher, pallet;
        screen::ScreenScript script;
        abrirRomaneio(
            {c.nota},
            [&](TF_eDoc_Nativo* f) {
                f->selecionarNFe();
                if (c.voucher)
                    guardarPreview(script, voucher);
                f->paginaNFe->imprimirVoucher();
                if (c.pallet)
                    guardarPreview(script, pallet);
                f->paginaNFe->imprimirValePallet();
            },
            script);
        EXPECT_TRUE(script.satisfied());
        if (c.voucher) {
            const QString t = voucher.join('\n');
            EXPECT_TRUE(t.contains(QStringLiteral("18,00"))) << t.toStdString();
            EXPECT_FALSE(t.contains(QStringLiteral("25,00")));  // already used
            EXPECT_TRUE(t.contains(QStringLiteral("8703")));
        }
        if (c.pallet) {
            const QString t = pallet.join('\n');
            EXPECT_TRUE(t.contains(QStringLiteral("PBR 1,00 x 1,20 m"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("RCP2A70")));
        }
    }
}

// The customers of the load have their older notes listed until their receipt comes back.
TEST_F(RelatoriosNFeNativo, PendingReceiptsListTheCustomersOlderNotesUntilTheirReceiptReturns) {
    for (bool devolvido : {false, true}) {
        SCOPED_TRACE(devolvido);
        if (devolvido)
            db.exec(
                "INSERT INTO KEVRA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA, NUMERO_CANHOTO) VALUES (8704, 1)");
        renovar();
        QStringList paginas;
        screen::ScreenScript script;
        abrirRomaneio(
            {8701},
            [&](TF_eDoc_Nativo* f) {
                if (!devolvido)
                    guardarPreview(script, paginas);
                f->paginaNFe->relatoriosNFe().imprimirCanhotosPendentes();
            },
            script);
        EXPECT_TRUE(script.satisfied());
        if (!devolvido) {
            const QString t = paginas.join('\n');
            EXPECT_TRUE(t.contains(QStringLiteral("RELAÇÃO DE CANHOTOS PENDENTES"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("8704")));
            EXPECT_TRUE(t.contains(QStringLiteral("312,40")));
            EXPECT_FALSE(t.contains(QStringLiteral("8.370,00")));  // note 8701 is recent
        }
    }
}
