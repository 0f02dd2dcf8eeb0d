/*
 * Exercises enviar_nfeEpec_completo against the simulated authority. A test first builds the state
 * an EPEC issue leaves, with the signed XML in the row, then hands the form a query over those
 * rows and reads the result back from the database. Where protocols matter, the stored number is
 * compared with what the authority answers for the note's key. The query's current row, the order
 * of the protocols in the receipt and their number are the inputs varied here.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "CentroNFeTeste.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2NFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/xml/XmlDocument.h"

// The complete send of notes issued in EPEC: the demo's notes 101 and 102, signed and kept in
// processing with their XML in the row, as an EPEC issue leaves them.

namespace {

class EpecCompleto : public nfeteste::CentroNFe {
protected:
    // The note signed and stored as its EPEC issue keeps it: its own NFe document, declared.
    void emitirEmEpec(int id) {
        TNFe nota;
        nota.id_nota = id;
        TMontadorTX2NFe().montarTX2NFe(nota);
        // The record becomes TX2 text, then lot XML, then signed XML. The signed result still has
        // the lot's root around the note.
        const xml::Document lote = xml::Document::fromString(form->spdNFe->AssinarNota(
            form->spdNFe->ConverterLoteParaXml(textoTX2(nota.NFe), lkTXTDataSet, QStringLiteral("pl_010b"), false)));
        // copyOf makes the NFe element the root of a document of its own, so the row keeps the
        // note without the lot around it.
        const QString xml = QString::fromUtf8(
            xml::Document::copyOf(lote.root().firstChild(QStringLiteral("NFe"))).toBytes("UTF-8", true));
        auto q =
            NovaConsulta({QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set SITUACAO = 'P', FORMA_EMISSAO = 4, "
                                         "ARQUIVO_NFE = :x where ID_NOTA_FISCAL = :id")});
        q->ParamByName(QStringLiteral("x"))->SetAsString(xml);
        q->ParamByName(QStringLiteral("id"))->SetAsInteger(id);
        q->ExecSQL();
    }
    // The protocol the authority holds for the note.
    QString protocoloNaAutoridade(int id) {
        const QString resposta = form->spdNFe->ConsultarNF(coluna("CHAVE_ACESSO", id).toString());
        // With no match captured(1) is an empty string, so a note without a protocol shows up in
        // the caller's comparison.
        return QRegularExpression(QStringLiteral("<nProt>(\\d+)</nProt>")).match(resposta).captured(1);
    }
};

}  // namespace

TEST_F(EpecCompleto, TheRowsFromTheCurrentOneAreSentAndEachProtocolGoesToItsNote) {
    simulador->setProcessingRounds(0);
    for (int id : {101, 102})
        emitirEmEpec(id);
    auto q = notas(QStringLiteral("101, 102"));
    q->Next();  // on 102: 101 is not sent
    form->enviar_nfeEpec_completo(q.get());
    EXPECT_EQ(coluna("SITUACAO", 102).toString(), "A") << progresso().toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", 102).toString().size(), 15);
    EXPECT_FALSE(coluna("NUMERO_RECIBO", 102).toString().isEmpty());
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    EXPECT_TRUE(coluna("NUMERO_RECIBO", 101).isNull());
    EXPECT_TRUE(progresso().contains("Processando retorno...")) << progresso().toStdString();
    // Counted before the second send below, so the one batch is the one that carried 102.
    EXPECT_EQ(simulador->batchesReceived(), 1);

    // A new query starts on 101 and sends it, which shows that it was left out above because of
    // the cursor and not because of its data.
    auto primeira = notas(QStringLiteral("101"));
    form->enviar_nfeEpec_completo(primeira.get());
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
}

TEST_F(EpecCompleto, AFailureOfTheLotIsRaisedAndChangesNoNote) {
    emitirEmEpec(101);
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<NFe>sem assinatura</NFe>' WHERE ID_NOTA_FISCAL = 101");
    auto q = notas(QStringLiteral("101"));
    EXPECT_THROW(form->enviar_nfeEpec_completo(q.get()), Exception);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    // No batch arrived, so the exception was raised before the lot reached the authority.
    EXPECT_EQ(simulador->batchesReceived(), 0);
}

TEST_F(EpecCompleto, ProtocolsAnsweredInTheReverseOrderEachGoToTheirOwnNote) {
    simulador->setProcessingRounds(0);
    for (int id : {101, 102})
        emitirEmEpec(id);
    // The answer for {a, b} comes back as {b, a}; pairing protocols with notes by position would
    // swap them.
    simulador->setReceiptProtocols([](const QStringList& p) { return QStringList(p.rbegin(), p.rend()); });
    auto q = notas(QStringLiteral("101, 102"));
    form->enviar_nfeEpec_completo(q.get());
    EXPECT_EQ(simulador->batchesReceived(), 1);
    for (int id : {101, 102}) {
        EXPECT_EQ(coluna("SITUACAO", id).toString(), "A") << id << progresso().toStdString();
        EXPECT_EQ(coluna("NUMERO_PROTOCOLO", id).toString(), protocoloNaAutoridade(id)) << id;
    }
    // Two empty protocols would satisfy the comparisons in the loop, so the two are also required
    // to differ.
    EXPECT_NE(coluna("NUMERO_PROTOCOLO", 101).toString(), coluna("NUMERO_PROTOCOLO", 102).toString());
}

TEST_F(EpecCompleto, AReceiptWithFewerProtocolsThanNotesLeavesTheOthersAsTheyWere) {
    simulador->setProcessingRounds(0);
    for (int id : {101, 102})
        emitirEmEpec(id);
    // mid(0, 1) cuts two protocols down to the first, so the receipt says nothing about 102.
    simulador->setReceiptProtocols([](const QStringList& p) { return p.mid(0, 1); });
    auto q = notas(QStringLiteral("101, 102"));
    form->enviar_nfeEpec_completo(q.get());
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    EXPECT_FALSE(coluna("NUMERO_RECIBO", 101).toString().isEmpty());
    EXPECT_EQ(coluna("SITUACAO", 102).toString(), "P");
    EXPECT_TRUE(coluna("NUMERO_RECIBO", 102).isNull());
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", 102).isNull());
}
