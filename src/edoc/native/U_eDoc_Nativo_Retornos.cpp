// The authority's raw returns in document form, for the native centre.

#include <memory>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/db/TQuery.h"
#include "edoc/records/RetornoAutoridade.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"
#include "edoc/native/RespostaConsulta.h"
#include "edoc/native/U_eDoc_Nativo.h"

// Rebuilds retorno from nothing: the key is cut into its parts, the raw code and text go to
// codigoRetorno and descricaoRetorno, and SituacaoDoRetorno turns the code into the letter kept in
// situacao. mid counts from 0, so mid(25, 9) reads positions 26 to 34. A key that is too short
// raises nothing; the parts beyond its end come out empty.
void TF_eDoc_Nativo::montarRetornoDocumento(const TRetornoManager& origem, double id_documento,
                                            TRetornoManager& retorno) {
    // A caller may build a return in place of its raw form: read from a copy.
    const TRetornoManager bruto = origem;
    retorno = TRetornoManager();
    try {
        retorno.id_documento = id_documento;
        // The access key carries the document's identity: model, series, number, emission
        // type and check digit (1-based positions 21-22, 23-25, 26-34, 35 and 44).
        const QString& chave = bruto.chaveAcesso;
        retorno.chaveAcesso = chave;
        retorno.digitoChaveAcesso = chave.right(1);
        retorno.numero_documento = chave.mid(25, 9);
        retorno.serie_documento = chave.mid(22, 3);
        retorno.formaEmissao = chave.mid(34, 1);
        retorno.modeloDocumento = chave.mid(20, 2);
        // Only model 55 can be EPEC. The text test is case-sensitive and wants a blank on both
        // sides: "Evento EPEC autorizado" matches, a text that ends in "EPEC" does not, and then
        // emission type 4 decides.
        retorno.EPEC =
            retorno.modeloDocumento == QLatin1String("55") &&
            (bruto.descricaoSituacao.contains(QLatin1String(" EPEC ")) || retorno.formaEmissao == QLatin1String("4"));
        retorno.codigoRetorno = bruto.situacao;
        retorno.descricaoRetorno = bruto.descricaoSituacao;
        retorno.dataAutorizacao = bruto.dataAutorizacao;
        retorno.dataCancelamento = bruto.dataCancelamento;
        retorno.dataEncerramento = bruto.dataEncerramento;
        retorno.protocolo = bruto.protocolo;
        retorno.protocoloCancelamento = bruto.protocoloCancelamento;
        retorno.protocoloEncerramento = bruto.protocoloEncerramento;
        // join puts breaks between the lines but not after the last, so the next step adds that
        // one. An empty list leaves the field empty, without a stray break.
        retorno.xmlDestinatario = bruto.XML.join(QStringLiteral("\r\n"));
        if (!bruto.XML.isEmpty())
            retorno.xmlDestinatario += QStringLiteral("\r\n");
        QString letra;
        SituacaoDoRetorno(StrToInt(bruto.situacao), letra);
        retorno.situacao = letra;
        if (!letra.isEmpty())
            retorno.descricaoSituacao = paginaNFe->descricaoSituacaoNFe(letra);
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") +
            e.Message);
    }
}

// Derives the document form first, then decides from the raw text whether the answer is a
// contingency receipt for the given emission mode. Mode and text are upper-cased, so the tests
// ignore case. Under EPEC, "124 - EPEC recebido" is a receipt; under a mode outside the four,
// contingencia stays false. The unnamed flag plays no part.
TRetornoManager TF_eDoc_Nativo::aplicarRetornoDocumento(double id_documento, const TRetornoManager& bruto,
                                                        const QString& descricaoFormaEmissao, bool) {
    try {
        TRetornoManager d;
        montarRetornoDocumento(bruto, id_documento, d);

        const QString motivo = bruto.descricaoSituacao.toUpper();
        const QString modo = descricaoFormaEmissao.toUpper();
        bool contingencia = false;
        QString codigo;
        if (modo == QLatin1String("FS-DA")) {
            contingencia = motivo.contains(QLatin1String("REGISTRADA")) && motivo.contains(QLatin1String("999"));
            codigo = QStringLiteral("999");
        } else if (modo == QLatin1String("CONTINGENCIA")) {
            contingencia = motivo.contains(QLatin1String("REGISTRADA"));
            codigo = QStringLiteral("999");
        } else if (modo == QLatin1String("DPEC")) {
            contingencia = motivo.contains(QLatin1String("DPEC")) && motivo.contains(QLatin1String("124")) &&
                           motivo.contains(QLatin1String("RECEBIDO"));
            codigo = QStringLiteral("124");
        } else if (modo == QLatin1String("EPEC")) {
            contingencia = motivo.contains(QLatin1String("EPEC")) && motivo.contains(QLatin1String("124")) &&
                           (motivo.contains(QLatin1String("RECEBIDO")) || motivo.contains(QLatin1String("ENVIAD")));
            codigo = QStringLiteral("124");
        }

        // The notice looks at the authority's own code. When contingencia holds, the next call
        // replaces code, letter and texts, a notice just added included.
        AvisoEventoEpecPendente(d);
        if (contingencia)
            RetornoEmContingencia(d, codigo, descricaoFormaEmissao);

        // The closing date, the cancellation and closing protocols, the emission type and the
        // model stay behind in d. descricaoFormaEmissao is filled only by RetornoEmContingencia,
        // so outside contingency it goes back empty.
        TRetornoManager r;
        r.id_documento = d.id_documento;
        r.protocolo = d.protocolo;
        r.chaveAcesso = d.chaveAcesso;
        r.digitoChaveAcesso = d.digitoChaveAcesso;
        r.codigoRetorno = d.codigoRetorno;
        r.descricaoRetorno = d.descricaoRetorno;
        r.situacao = d.situacao;
        r.descricaoSituacao = d.descricaoSituacao;
        r.descricaoFormaEmissao = d.descricaoFormaEmissao;
        r.dataCancelamento = d.dataCancelamento;
        r.dataAutorizacao = d.dataAutorizacao;
        r.numero_documento = d.numero_documento;
        r.serie_documento = d.serie_documento;
        r.xmlDestinatario = d.xmlDestinatario;
        r.EPEC = d.EPEC;
        return r;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") +
                        e.Message);
    }
}

// Tries the event reader first and, if that raises an Exception, the tag reader, but only for a
// reply that contains cStat. A failed reply without cStat is not raised: the caller gets bruto as
// it stands, without the asked key. After a successful read, chave_acesso fills a key the reply
// did not bring.
TRetornoManager LerRespostaConsulta(const QString& resposta, const QString& chave_acesso, const QString& tagChave) {
    TRetornoManager bruto;
    try {
        LerRetornoEvento(resposta, bruto);
        if (bruto.chaveAcesso.isEmpty())
            bruto.chaveAcesso = chave_acesso;
    } catch (const Exception&) {
        if (resposta.contains(QStringLiteral("cStat"))) {
            LerRetornoPorTags(resposta, tagChave, bruto);
            if (bruto.chaveAcesso.isEmpty())
                bruto.chaveAcesso = chave_acesso;
        }
    }
    return bruto;
}
