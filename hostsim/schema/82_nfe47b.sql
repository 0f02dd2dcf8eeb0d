-- The load's distribution flag, listed with each of its notes.
ALTER TABLE KEVRA_VEN.ROMANEIO ADD (DISTRIBUIR NUMBER(1) DEFAULT 0);
