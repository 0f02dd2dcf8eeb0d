-- keep existing objects
-- The manifest list reads an emitter's manifests by series and number: this index gives them
-- in that order (NULL numbers last, as the list's ORDER BY asks), so the list's first screen
-- reads its first rows instead of sorting every manifest of the emitter first.
CREATE INDEX KEVRA_FIS.IX_MDFE_EMITENTE_SERIE ON KEVRA_FIS.MDFE (EMITENTE_ID_ENTIDADE, SERIE, NUMERO_MDFE IS NULL, NUMERO_MDFE);
