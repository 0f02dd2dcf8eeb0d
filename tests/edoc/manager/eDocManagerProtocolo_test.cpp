/*
 * Feeds fixed strings to the free functions that encode text for a document service and read its
 * replies, and compares the results with literal values. Replies are fields joined by a delimiter:
 * one function recognises the error form, another turns a consult line into a TRetornoManager,
 * another takes the key out of a lot line. The letter mapping and the XML cut are tested directly
 * and again through the record a consult line yields. The tests share no state, use no form or
 * database, and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "edoc/manager/ManagerProtocolo.h"

#include "QtPrinters.h"

TEST(ManagerProtocolo, UrlEncodingKeepsTheServicesSafeCharactersAndEncodesTheRestAsUtf8) {
    EXPECT_EQ(CodificarURLManager("Az09!$'()*-.@_"), "Az09!$'()*-.@_");
    EXPECT_EQ(CodificarURLManager("a b&c=d\r\n"), "a+b%26c%3Dd%0D%0A");
    // Escapes are made per UTF-8 byte, not per character: "ô" is the bytes C3 B4, so one letter
    // gives two escapes. The slash is escaped as well, so the function suits a single value and
    // not a whole path.
    EXPECT_EQ(CodificarURLManager("Eletrônico/ç"), "Eletr%C3%B4nico%2F%C3%A7");
    // A space travels as "+", so the literal plus in "1+1" has to be escaped, or decoding would
    // give back "1 1".
    EXPECT_EQ(DecodificarURLManager(CodificarURLManager("Justificativa: 1+1 & ção")), "Justificativa: 1+1 & ção");
}

TEST(ManagerProtocolo, ServiceErrorsCarryTheClassNameAndTheMessage) {
    const struct {
        // The error word must open the reply, in any letter case. With three parts the middle one
        // is the class; with two there is no class and the second part is the message.
        const char* resposta;
        const char* delimitador;
        bool erro;
        const char* classe;
        const char* mensagem;
    } casos[] = {
        {"EXCEPTION|EspdManCTeHandleNotFoundException|Documento não encontrado", "|", true,
         "EspdManCTeHandleNotFoundException", "Documento não encontrado"},
        {"exception|só a mensagem", "|", true, "", "só a mensagem"},
        // The word inside the text is not the service's error form.
        {"erro: exception|só a mensagem", "|", false, "", ""},
        // A delimiter of several characters is a plain substring.
        {"Exception##EspdManLoginException##Senha inválida", "##", true, "EspdManLoginException", "Senha inválida"},
        {"123|100|Autorizado o uso do MDF-e", "|", false, "", ""},
    };
    for (const auto& c : casos) {
        QString classe, mensagem;
        EXPECT_EQ(ErroManager(QString::fromUtf8(c.resposta), QString::fromUtf8(c.delimitador), classe, mensagem),
                  c.erro)
            << c.resposta;
        // The outputs are compared only for a recognised error, so the test leaves open what they
        // hold after a false result.
        if (c.erro) {
            EXPECT_EQ(classe, QString::fromUtf8(c.classe));
            EXPECT_EQ(mensagem, QString::fromUtf8(c.mensagem));
        }
    }
}

TEST(ManagerProtocolo, SituationTextsMapToLettersAndTheMotiveHasTheLastWord) {
    // Situation texts match in any letter case, and one without a mapping, such as "REGISTRADA",
    // comes back unchanged. The motive can change the letter: "REJEITADA" gives "D" for a schema
    // failure but "P" when the motive says the document is already authorised.
    const struct {
        const char* situacao;
        const char* motivo;
        // "RECEBIDA" becomes "P" with this flag set and stays as the plain text without it.
        bool epec;
        // The same later-date motive on a rejection gives "P" with this flag and "D" without it.
        bool mdfe;
        const char* letra;
    } casos[] = {
        {"ENCERRADA", "", false, true, "E"},
        {"autorizada", "Autorizado o uso", false, true, "A"},
        {"CANCELADA", "", false, true, "C"},
        {"DENEGADA", "", false, true, "G"},
        {"REJEITADA", "Rejeição: Falha no schema", false, true, "D"},
        {"REJEITADA", "Rejeição: já AUTORIZADO", false, true, "P"},
        {"INUTILIZADA", "AUTORIZADO", false, false, "INUTILIZADA"},
        {"INUTILIZADA", "", false, false, "D"},
        {"RECEBIDA", "", false, false, "RECEBIDA"},
        {"RECEBIDA", "", true, false, "P"},
        {"REGISTRADA", "", false, true, "REGISTRADA"},
        {"AUTORIZADA", "Rejeição: Duplicidade de MDF-e", false, true, "P"},
        {"REJEITADA", "Data de emissão posterior a data/hora de recebimento", false, true, "P"},
        {"REJEITADA", "Data de emissão posterior a data/hora de recebimento", false, false, "D"},
        {"", "", false, true, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SituacaoManager(QString::fromUtf8(c.situacao), QString::fromUtf8(c.motivo), c.epec, c.mdfe),
                  QString::fromUtf8(c.letra))
            << c.situacao << " / " << c.motivo;
}

TEST(ManagerProtocolo, AConsultLineIsReadByPositionForThePageShown) {
    // The 44 digits split as 41, 2612, 11222333000181, model 58, series 001, number 000000501,
    // emission type 1, code 00000501 and check digit 5. The assertions on digit, model and
    // emission type below are slices of this key.
    const QString chave = QStringLiteral("41261211222333000181580010000005011000005015");
    // Counting from 0, the key is field 1, the code 2, the situation 4, the e-mail 6, the
    // authorisation date 8, the number 9, the closing date 12 and the closing protocol 13. Empty
    // fields must keep their place, or all later ones would shift.
    const QString linha = QStringLiteral("941000000000001|") + chave +
                          QStringLiteral(
                              "|100|Autorizado o uso do MDF-e|AUTORIZADA|S|a@b.com||15/12/2026 10:00:00|501|1||"
                              "16/12/2026 08:00:00|941000000000002");
    const TRetornoManager r = LerLinhaConsultaManager(linha, QStringLiteral("|"), TPaginaManager::MDFe, 7);
    EXPECT_EQ(r.id_documento, 7);
    EXPECT_EQ(r.protocolo, "941000000000001");
    EXPECT_EQ(r.chaveAcesso, chave);
    EXPECT_EQ(r.digitoChaveAcesso, "5");
    EXPECT_EQ(r.modeloDocumento, "58");
    EXPECT_EQ(r.formaEmissao, "1");
    EXPECT_EQ(r.codigoRetorno, "100");
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.destinatariosEmail, "a@b.com");
    EXPECT_EQ(r.dataAutorizacao, "15/12/2026 10:00:00");
    EXPECT_EQ(r.numero_documento, "501");
    EXPECT_EQ(r.dataEncerramento, "16/12/2026 08:00:00");
    EXPECT_EQ(r.protocoloEncerramento, "941000000000002");
    EXPECT_TRUE(r.xmlDestinatario.isEmpty());
    EXPECT_FALSE(r.EPEC);

    // Elsewhere the rest of the line is the recipient's XML, after its nine-character lead.
    const QString nfe = QStringLiteral("35261211222333000181550010000000014000000012");
    // Field 12, the closing date on the MDF-e page, holds the XML here. The nine characters
    // "123456789" are skipped and the text after the closing tag is dropped.
    const TRetornoManager n = LerLinhaConsultaManager(
        QStringLiteral("1|") + nfe + QStringLiteral("|100|ok|AUTORIZADA|N||||1|1||123456789<nfeProc>x</nfeProc>lixo"),
        QStringLiteral("|"), TPaginaManager::NFe, 1);
    EXPECT_EQ(n.xmlDestinatario, "<nfeProc>x</nfeProc>");
    // A model-55 key in emission type 4 is an EPEC note even without the marker in the text.
    EXPECT_TRUE(n.EPEC);
    // The page decides how field 12 is read, so the XML must not also turn up as a closing date.
    EXPECT_TRUE(n.dataEncerramento.isEmpty());

    // A denial the service reports as a rejection stays denied; a plain rejection goes to typing.
    for (const auto& [codigo, letra] : {std::pair{"301", "G"}, {"110", "G"}, {"539", "D"}}) {
        // The line has no protocol and stops after field 5: a denial or rejection is still read
        // without the later fields.
        const TRetornoManager d =
            LerLinhaConsultaManager(QStringLiteral("|") + chave + QStringLiteral("|") + QLatin1String(codigo) +
                                        QStringLiteral("|Uso Denegado|REJEITADA|N"),
                                    QStringLiteral("|"), TPaginaManager::MDFe, 7);
        // All three lines carry the same motive, "Uso Denegado", so the code alone separates "G"
        // from "D".
        EXPECT_EQ(d.situacao, QLatin1String(letra)) << codigo;
    }
}

// A reply's XML field, past its nine-character lead, is the recipient's document of the page
// shown (cteProc on the CT-e page, nfeProc elsewhere) and only a whole one: a cut text, or
// another page's document, gives nothing.
TEST(ManagerProtocolo, TheRepliesXmlIsTheWholeDocumentOfThePageShown) {
    // In the last case the lead is missing: "<nfeProc>" is itself nine characters long, so
    // skipping nine removes the opening tag and no whole document is left.
    const struct {
        TPaginaManager pagina;
        const char* campo;
        const char* xml;
    } casos[] = {
        {TPaginaManager::NFe, "123456789<nfeProc><NFe/></nfeProc><outro/>", "<nfeProc><NFe/></nfeProc>"},
        {TPaginaManager::CTe, "123456789<cteProc><CTe/></cteProc>|resto", "<cteProc><CTe/></cteProc>"},
        {TPaginaManager::CTe, "123456789<nfeProc><NFe/></nfeProc>", ""},
        {TPaginaManager::NFe, "123456789<nfeProc><NFe/>", ""},
        {TPaginaManager::NFe, "<nfeProc><NFe/></nfeProc>", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(CortarXmlProcManager(QString::fromLatin1(c.campo), c.pagina), QString::fromLatin1(c.xml));
    }
    const QString cte = QStringLiteral("41261211222333000181570010000005011000005011");
    const TRetornoManager r = LerLinhaConsultaManager(
        QStringLiteral("1|") + cte + QStringLiteral("|100|ok|AUTORIZADA|N||||1|1||123456789<cteProc/>lixo"),
        QStringLiteral("|"), TPaginaManager::CTe, 1);
    // A self-closed root has no separate end tag, yet it counts as a whole document.
    EXPECT_EQ(r.xmlDestinatario, "<cteProc/>");
}

TEST(ManagerProtocolo, AnAuthorisationWithoutItsProtocolOrKeyIsAnError) {
    // The final 5 is the modulo-11 check digit: the first 43 digits, weighted 2 to 9 from the
    // right, sum to 380, the remainder is 6, and 11 - 6 = 5. Ending the key in 7 therefore breaks
    // it, although its length and digits are fine.
    const QString chave = QStringLiteral("41261211222333000181580010000005011000005015");
    // The unaltered key must pass first; otherwise the cases with a missing protocol or an unknown
    // code could fail because of the key.
    EXPECT_TRUE(ChaveAcessoManagerValida(chave));
    const struct {
        QString protocolo;
        QString chave;
        QString codigo;
        const char* erro;
    } casos[] = {
        {QString(), chave, QStringLiteral("100"), "protocolo"},
        {QStringLiteral("941000000000001"), chave, QStringLiteral("999"), "999"},
        {QStringLiteral("941000000000001"), chave.left(30), QStringLiteral("100"), "chave"},
        {QStringLiteral("941000000000001"), chave.left(43) + QLatin1Char('7'), QStringLiteral("100"), "chave"},
        {QStringLiteral("941000000000001"), chave.left(42) + QStringLiteral("x5"), QStringLiteral("100"), "chave"},
    };
    // The check does not depend on the page: the same lines must be refused on all three.
    for (const TPaginaManager pagina : {TPaginaManager::MDFe, TPaginaManager::NFe, TPaginaManager::CTe})
        for (const auto& c : casos) {
            const QString linha = c.protocolo + QLatin1Char('|') + c.chave + QLatin1Char('|') + c.codigo +
                                  QStringLiteral("|Autorizado o uso|AUTORIZADA|N||||1|1||");
            // The returned record is ignored because the call has to throw; reaching the next
            // statement is the failure.
            try {
                LerLinhaConsultaManager(linha, QStringLiteral("|"), pagina, 1);
                ADD_FAILURE() << linha.toStdString();
            } catch (const Exception& e) {
                // The message must name the part at fault, which shows that the intended check
                // refused the line and not another one.
                EXPECT_TRUE(e.Message.contains(QLatin1String(c.erro))) << e.Message.toStdString();
            }
        }
    // A denial's code under "AUTORIZADA" is a denial, never an authorisation.
    for (const char* codigo : {"110", "301"})
        EXPECT_EQ(LerLinhaConsultaManager(QStringLiteral("941000000000001|") + chave + QLatin1Char('|') +
                                              QLatin1String(codigo) + QStringLiteral("|Uso Denegado|AUTORIZADA|N"),
                                          QStringLiteral("|"), TPaginaManager::MDFe, 1)
                      .situacao,
                  "G")
            << codigo;
    // A rejection needs neither: it is read as before.
    EXPECT_EQ(LerLinhaConsultaManager(QStringLiteral("|") + chave.left(30) + QStringLiteral("|539|Rejeição|REJEITADA"),
                                      QStringLiteral("|"), TPaginaManager::MDFe, 1)
                  .situacao,
              "D");
}

TEST(ManagerProtocolo, TheLotReplysKeyIsReadByItsPositionInTheLinesFormat) {
    // The number 999000999 and the code 99900099 put "999" inside the key itself, so looking for
    // that text anywhere in the line would mistake a plain reply for a contingency receipt.
    const QString k = QStringLiteral("41261211222333000181580019990009991999000997");
    const struct {
        QString linha;
        QString chave;
    } casos[] = {
        // A key (or a lot) holding "999" is still the second field of a plain line.
        {QStringLiteral("123|") + k + QStringLiteral("|100|Autorizado o uso do MDF-e"), k},
        {QStringLiteral("999|") + k + QStringLiteral("|100|Autorizado o uso do MDF-e"), k},
        // The contingency receipt carries the key first.
        {k + QStringLiteral("|999|MDF-e registrado em contingência"), k},
        {k + QStringLiteral("|124|MDF-e registrado em CONTINGÊNCIA"), k},
        {QStringLiteral("sem delimitador"), QString()},
    };
    // A line without the delimiter gives an empty key and no exception.
    for (const auto& c : casos)
        EXPECT_EQ(ChaveLinhaLoteManager(c.linha, QStringLiteral("|")), c.chave) << c.linha.toStdString();
}
