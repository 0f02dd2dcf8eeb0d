#pragma once

// The set-up of the fiscal components with the company's or the outside carrier's issuing
// settings.

class TspdMDFe;
class TspdNFe;
class TspdNFCe;
class TspdCTe;

// Fiscal component set-up. The company's settings must be loaded. For a carrier (not 0) the
// carrier's certificate, password and both INI paths are required, else an error names the
// missing one. A configuration file that does not exist leaves the component unconfigured.
void ConfigurarComponenteMDFe(TspdMDFe* componente, int sequencial_transportadora);

// A free-standing MDF-e component (no owner) configured for the company, or for the outside
// carrier when sequencial_transportadora is not 0; it replaces the loaded company settings.
// The caller owns and frees it.
TspdMDFe* CriarComponenteMDFe(int codigo_empresa, int sequencial_transportadora);

// The NF-e component's set-up for the company (its settings loaded): "nfeConfig.ini" beside the
// host program, the company's CNPJ, UF, certificate and logo. Without the file the component
// stays unconfigured and its transmissions fail naming what is missing.
void ConfigurarComponenteNFe(TspdNFe* componente);
// The consumer-note component's set-up, as the NF-e's with "nfceConfig.ini" and the DANFCE's
// logo.
void ConfigurarComponenteNFCe(TspdNFCe* componente);
// A free-standing consumer-note component configured for the company (its settings loaded here,
// replacing the module's); the caller owns and frees it.
TspdNFCe* CriarComponenteNFCe(int codigo_empresa);
// The CT-e component's set-up: "cteConfig.ini" beside the host program for the company, the
// carrier's caminho_ini_cte for an outside carrier (not 0), with the same checks and the same
// silence about a missing file as the manifest component's.
void ConfigurarComponenteCTe(TspdCTe* componente, int sequencial_transportadora);
