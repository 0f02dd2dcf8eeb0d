#pragma once

// What every caller of an e-document centre relies on, whatever the centre's transport: the
// centre interface, the factory that picks and creates the centre of a company, the company's
// e-document settings, the set-up of the fiscal components, and the readers of the tax
// authority's XML replies with the map from its status codes to document situations.

#include <QString>
#include <QStringList>

#include "TDateTime.h"
#include "U_KEVRA.h"

class TQuery;
class TspdMDFe;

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
    int id_mdfe = 0;              // KEVRA_FIS.MDFE.ID_MDFE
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

// The centre interface. Both centre forms implement it and count no references: a caller
// drops its pointer when done and never deletes through it; the form governs its own life
// (the native centre frees itself when closed, the Manager centre belongs to the
// application object). The slot order is the interface's contract.
class IImplementsEdoc {
public:
    static constexpr const char* IID = "{1851FACA-EBFC-4AA1-AF01-9E543CEF22BA}";

    virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                  int pCodigoEmpresa) = 0;
    virtual void gerenciarRomaneio() = 0;                    // loads under CLAUSULA_IN key 14
    virtual void gerenciarCTe() = 0;                         // CT-e under key 15
    virtual void gerenciarMDFe() = 0;                        // manifests under key 16
    virtual void gerenciarViagem() = 0;                      // trips under key 14
    virtual void gerenciarNFSe(int id_nota_fiscal) = 0;      // NFS-e under the key given
    virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
    virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
    virtual void fncSetEmitenteCTe(double pEmitente) = 0;
    virtual TQuery* selecionarNFe() = 0;
    virtual TQuery* selecionarCTe() = 0;

protected:
    // Not a deleting interface: nobody frees a centre through it.
    ~IImplementsEdoc() = default;
};

// The company's e-document settings: one set for the whole module, replaced by each
// CarregarParametrosEmpresa (the last load wins) and emptied when the module is unloaded.
// The certificate password is held for the fiscal components only: never log or show it.
struct TParametrosEmpresaEdoc {
    QString Mensageiro;           // "M": the Manager centre serves the company
    QString CNPJ;                 // digits only
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString ArquivoLogo;
};

const TParametrosEmpresaEdoc& ParametrosEmpresaEdoc();
void CarregarParametrosEmpresa(double codigo_empresa);
void LimparParametrosEmpresa();

// Creates the company's centre through the application object and returns its interface.
// sequencial_transportadora is the outside carrier that issues the CT-e and MDF-e, 0 when the
// company issues them itself. Failures (database, missing carrier settings) propagate; a form
// already created stays with the application object.
void CriarGerenciadorEdoc(int sequencial_transportadora, IImplementsEdoc*& centre, double codigo_empresa);

// The company's messenger, without touching the loaded settings; empty for an unknown company.
void LerMensageiro(int codigo_empresa, QString& mensageiro);

// The time-zone text of a state ("-03:00"); empty for an unknown state.
void FusoHorarioUF(const QString& uf, QString& fuso_horario);

// Fiscal component set-up. The company's settings must be loaded. For a carrier (not 0) the
// carrier's certificate, password and both INI paths are required, else an error names the
// missing one. A configuration file that does not exist leaves the component unconfigured.
void ConfigurarComponenteMDFe(TspdMDFe* componente, int sequencial_transportadora);

// A free-standing MDF-e component (no owner) configured for the company, or for the outside
// carrier when sequencial_transportadora is not 0; it replaces the loaded company settings.
// The caller owns and frees it.
TspdMDFe* CriarComponenteMDFe(int codigo_empresa, int sequencial_transportadora);

// The tax authority's replies. Each reader raises on text that is not XML and on a node
// missing where it expects one; a reply without a document element leaves the record as it
// was. The readers leave the raw cStat in situacao; SituacaoDoRetorno maps it.
void LerRetornoSefazSimples(const QString& retorno, TRetornoManager& resultado);     // service status
void LerRetornoAutorizacao(const QString& retorno, TRetornoManager& resultado);      // sending
void LerRetornoEvento(const QString& retorno, TRetornoManager& resultado);           // consultation
void LerRetornoProtocolos(const QString& retorno, int quantidade, TRetornoRecibo& resultado);
void LerDetalheEvento(const QString& retorno, TRetornoManager& resultado);           // event registration
void LerRetornoInutilizacao(const QString& retorno, TRetornoManager& resultado);

// The text between the first opening text (its ">" skipped) and the first closing text; empty
// when the opening text is absent or the closing one is absent or comes first.
void ExtrairValorTag(const QString& xml, const QString& abertura, const QString& fechamento, QString& valor);

// The situation letter of an authority status: A, C, P, G, E, X, else D.
void SituacaoDoRetorno(int cStat, QString& situacao);

// "yyyy-mm-ddThh:nn:ss[zone]" -> "dd/mm/yyyy hh:nn:ss".
void ConverterDataHoraSefaz(const QString& dataHora, QString& resultado);

// "yyyy-mm-ddThh:nn:ss" followed by the zone suffix when there is one.
void FormatarDataHoraEvento(const QString& fuso, TDateTime dataHora, QString& resultado);
