#pragma once

// KEVRA_FIS.PKG_MDFE: numbering, release for emission and access keys of the manifests.
//
// GERAR_NUMERO_MDFE(p_entidade, p_serie, p_especie): the next number of the emitter entity's
//   series for the kind 'MDF': one more than the greatest NUMERO_MDFE of KEVRA_FIS.MDFE with
//   that emitter and series, 1 for the first. ORA-20100 without emitter or series, ORA-20101
//   for another kind.
// FECHAR_REABRIR_MDFE(p_id_mdfe): closes an open manifest (SITUACAO_FECHAMENTO 'A' -> 'F') or
//   reopens a closed one ('F' -> 'A'). ORA-20110 when there is no such manifest, ORA-20111
//   when it has left typing (SITUACAO_MDFE other than 'D'). The caller commits.
// CHAVE_ACESSO(uf, emissao, cnpj, modelo, serie, numero, forma_emissao, codigo): the 44-digit
//   access key cUF AAMM CNPJ mod serie nMDF tpEmis cMDF cDV, with a missing series or number
//   as zeros and cMDF the last eight digits of codigo; NULL without emission date or CNPJ.
// DESCRICAO_SITUACAO(p_situacao), DESCRICAO_FORMA_EMISSAO(p_forma_emissao),
//   DESCRICAO_TIPO_EMITENTE(p_tipo_emitente): the caption of the code; NULL for an unknown one.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace hostsim {

class PkgMdfe {
public:
    static void registerRoutines();
    static QString chaveAcesso(int uf, const QDateTime& emissao, const QString& cnpj, const QString& modelo,
                               const QString& serie, qint64 numero, int formaEmissao, qint64 codigo);
    // Modulus 11 over the 43 digits with the weights 2..9 from the right; a remainder below 2 gives 0.
    static int digitoChave(const QString& digits43);
};

}  // namespace hostsim
