-- Sample RPM-signal types and defaults. Made-up values. Riservato1 numbers
-- the display text TIPOSEGNALEGIRI.<n> of language section SEGNALEGIRI.

INSERT INTO GIRI (TipoInstallazione, ImpulsiRPM, Impulsi_Min, Impulsi_Max, Tipo_Segnale, Valore_Segnale, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 1, 1, 1, 0, 'SIG1', 200, 30, 7000, 40, 25, 2, 1, 1, 0, 0),
  (0, 2, 2, 2, 1, 'SIG2', 250, 30, 7000, 40, 25, 2, 2, 2, 0, 0),
  (0, 4, 3, 6, 2, 'SIG4', 300, 30, 7000, 40, 25, 2, 3, 4, 0, 0),
  (0, 60, 58, 60, 3, 'SIG60', 350, 30, 7000, 40, 25, 2, 4, 60, 0, 0),
  (1, 1, 1, 1, 0, 'SIG1', 200, 30, 7500, 40, 25, 2, 1, 1, 0, 0),
  (1, 2, 2, 2, 1, 'SIG2', 250, 30, 7500, 40, 25, 2, 2, 2, 0, 0),
  (1, 4, 3, 6, 2, 'SIG4', 300, 30, 7500, 40, 25, 2, 3, 4, 0, 0),
  (1, 60, 58, 60, 3, 'SIG60', 350, 30, 7500, 40, 25, 2, 4, 60, 0, 0);
INSERT INTO GIRI_SEMI (TipoInstallazione, ImpulsiRPM, Impulsi_Min, Impulsi_Max, Tipo_Segnale, Valore_Segnale, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 1, 1, 1, 0, 'SIG1', 200, 30, 7000, 40, 25, 2, 1, 2, 0, 0),
  (0, 2, 2, 2, 1, 'SIG2', 250, 30, 7000, 40, 25, 2, 2, 4, 0, 0),
  (0, 4, 3, 6, 2, 'SIG4', 300, 30, 7000, 40, 25, 2, 3, 8, 0, 0),
  (0, 60, 58, 60, 3, 'SIG60', 350, 30, 7000, 40, 25, 2, 4, 120, 0, 0),
  (1, 1, 1, 1, 0, 'SIG1', 200, 30, 7500, 40, 25, 2, 1, 2, 0, 0),
  (1, 2, 2, 2, 1, 'SIG2', 250, 30, 7500, 40, 25, 2, 2, 4, 0, 0),
  (1, 4, 3, 6, 2, 'SIG4', 300, 30, 7500, 40, 25, 2, 3, 8, 0, 0),
  (1, 60, 58, 60, 3, 'SIG60', 350, 30, 7500, 40, 25, 2, 4, 120, 0, 0);

-- Defaults of the coil signal (source 2) and of no signal (source 0).
INSERT INTO BOBINA (Corvane_Semi, ImpulsiRPM, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 2, 250, 30, 7000, 40, 25, 2, 1, 2, 0, 0),
  (1, 2, 250, 30, 7000, 40, 25, 2, 1, 4, 0, 0);
INSERT INTO GIRI_NONCOLLEGATI (Corvane_Semi, ImpulsiRPM, TOut_Safety, PercWinTON, GiriMaxAttendibilita, PercSafetyTOn, PercWinDP, TOnMinCutOff, Riservato1, Riservato2, Riservato3, Riservato4) VALUES
  (0, 0, 500, 50, 6000, 50, 30, 2, 0, 0, 0, 0),
  (1, 0, 500, 50, 6000, 50, 30, 2, 0, 0, 0, 0);
