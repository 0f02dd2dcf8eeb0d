#pragma once

#include <memory>

// The host's cash-register window on the demo's points of sale: company 1's terminal through the
// native centre, company 3's through the document-manager centre; company 1's counter terminal
// 8402, which prints its coupons on the application's printer; and company 1's terminal as the
// host's e-document screen calls it (its tape stored on the coupon only by "Gravar log").

void abrirFrenteCaixaNativo();
void abrirFrenteCaixaManager();
void abrirFrenteCaixaBalcao();
void abrirFrenteCaixaTelaEDoc();

class TCentroPDV;
class TForm;

// The cash-register window of the point of sale given, on the centre's point-of-sale page, not
// yet shown (the screen gallery shows it as the entries above do).
std::unique_ptr<TForm> janelaFrenteCaixa(TCentroPDV* centro, int empresa, int pdv);
