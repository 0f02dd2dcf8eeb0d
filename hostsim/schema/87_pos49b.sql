-- keep existing objects
-- The card's acquirer on a coupon's receipt: the brand is read from it when the receipt names
-- no card operator.
ALTER TABLE KEVRA_PDV.CUPOM_RECEBIMENTO ADD (ADMINISTRADORA VARCHAR2(60));
