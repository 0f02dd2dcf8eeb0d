#pragma once

// The document records both centres build and hand back, the same for every transport.

#include <QString>
#include <QStringList>

// A document as a centre builds and hands it back; the TX2 lines belong to the operation that
// fills them.
struct TNFe {
    int id_nota = 0;
    QStringList NFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

struct TCTe {
    int id_cte = 0;
    QStringList CTe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

struct TMDFe {
    int id_mdfe = 0;  // KEVRA_FIS.MDFE.ID_MDFE
    QStringList MDFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
    QString retorno_completo;
};

// An emission mode: codigo is the authority's emission type (NF-e 1 normal, 4 EPEC, 5 FS-DA,
// 6 SVC-AN, 7 SVC-RS; CT-e 1, 5, 7, 8 SVC-SP; point of sale 1, 5, 9 off-line).
struct TFormaEmissao {
    short codigo = 0;
    QString descricao;
    QString MotivoContingencia;
};

// The service status reported on the point-of-sale path.
struct TStatusNFCe {
    QString Ambiente;
    QString SitScan;
    QString SitSefaz;
    int Modo = 0;
};

// Where the point of sale's settings are read: tcDBE on the host's point-of-sale connection,
// tcBDE on the shared session.
enum TTipoConexao { tcBDE = 0, tcDBE = 1 };

// How a coupon goes: as an NFC-e, as an NF-e of the point of sale, or as a CF-e to the SAT.
enum TTipoEnvioNFCe { teNFCE = 0, TeNFE = 1, TeCFE = 2 };

// A point-of-sale coupon (KEVRA_PDV.CUPOM.ID_CUPOM) as an operation builds and hands it back.
struct TNFCe {
    double id_NFCe = 0;
    QStringList NFCe;  // the TX2 lines
    QString chave_acesso;
    QString situacao;
    QString descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = teNFCE;
};
