-- The beef cuts' product line ships first produced first: a romaneio with nothing loaded by lot
-- (48101) sums the stock boxes it takes per production day in its loading list.
UPDATE KEVRA_VEN.LINHA SET HABILITA_PEPS = 1 WHERE CODIGO_LINHA = 4801;
