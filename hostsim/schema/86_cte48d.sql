-- A CT-e imported from a third party's system (1) rather than issued here.
ALTER TABLE KEVRA_FIS.CTE ADD (CTE_IMPORTADO_TERCEIRO NUMBER(1));
-- The trip order a CT-e belongs to when it is not the order's own CT-e (a complement of the
-- order's freight, for instance); the trip lists it through that order.
ALTER TABLE KEVRA_FIS.CTE ADD (ID_CTE_VIAGEM_PEDIDO NUMBER(15));
