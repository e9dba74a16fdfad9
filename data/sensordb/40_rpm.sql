-- Sample RPM-signal types and defaults. Made-up values.
-- TipoInstallazione 0 marks the one default type, taken when a counted value
-- fits no window (its impulses are typed in); 1 marks the listed types.
-- Impulsi_Min/Impulsi_Max: the window of impulses counted over 30 injections
-- (30 x impulses per cycle with one injection a cycle, 15 x with one a revolution).
-- PercWinTON is percent x 1.28 (32 = 25 %), PercSafetyTOn one of 100, 50, 25,
-- 12.5, 6.25, 3.125 percent, PercWinDP the index 0..12 of its list (4 = 25 %).
-- Riservato1 numbers the display text TIPOSEGNALEGIRI.<n> of language section
-- SEGNALEGIRI; Riservato2 is the variator software code (0: none).

INSERT INTO GIRI (TipoInstallazione, ImpulsiRPM, Impulsi_Min, Impulsi_Max, Tipo_Segnale, Valore_Segnale, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 3, 0, 0, 9, 'OTHER', 400, 32, 7000, 25, 4, 2, 5, 0, 0, 0),
  (1, 1, 28, 32, 0, 'SIG1', 200, 32, 7500, 25, 4, 2, 1, 0, 0, 0),
  (1, 2, 57, 63, 1, 'SIG2', 250, 32, 7500, 25, 4, 2, 2, 0, 0, 0),
  (1, 4, 114, 126, 2, 'SIG4', 300, 32, 7500, 25, 4, 2, 3, 0, 0, 0),
  (1, 116, 3400, 3560, 3, 'SIG60', 350, 16, 7500, 12.5, 2, 2, 4, 0, 0, 0);
INSERT INTO GIRI_SEMI (TipoInstallazione, ImpulsiRPM, Impulsi_Min, Impulsi_Max, Tipo_Segnale, Valore_Segnale, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 3, 0, 0, 9, 'OTHER', 400, 32, 7000, 25, 4, 2, 5, 0, 0, 0),
  (1, 1, 14, 16, 0, 'SIG1', 200, 32, 7500, 25, 4, 2, 1, 0, 0, 0),
  (1, 2, 28, 32, 1, 'SIG2', 250, 32, 7500, 25, 4, 2, 2, 0, 0, 0),
  (1, 4, 57, 63, 2, 'SIG4', 300, 32, 7500, 25, 4, 2, 3, 0, 0, 0),
  (1, 116, 1700, 1780, 3, 'SIG60', 350, 16, 7500, 12.5, 2, 2, 4, 0, 0, 0);

-- Defaults of the coil signal (source 2) and of no signal (source 0), per
-- injection timing (Corvane_Semi 0 one injection a cycle, 1 one a revolution).
INSERT INTO BOBINA (Corvane_Semi, ImpulsiRPM, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 2, 250, 32, 7000, 25, 4, 2, 0, 0, 0, 0),
  (1, 2, 250, 32, 7000, 25, 4, 2, 0, 0, 0, 0);
INSERT INTO GIRI_NONCOLLEGATI (Corvane_Semi, ImpulsiRPM, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 0, 500, 64, 6000, 50, 5, 2, 0, 0, 0, 0),
  (1, 0, 500, 64, 6000, 50, 5, 2, 0, 0, 0, 0);
