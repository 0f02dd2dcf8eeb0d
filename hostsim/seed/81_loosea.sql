-- Every carrier's tax number as its registration holds it: the same as its CGC.
UPDATE KEVRA_VEN.TRANSPORTADORA SET CPF_CNPJ = CGC WHERE CPF_CNPJ IS NULL;
