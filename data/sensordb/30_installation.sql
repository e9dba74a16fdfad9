-- Sample installation catalogues. Made-up values.

-- Tank-level defaults: 0 LPG, 1 CNG, 2 CNG with optical sensor. Electric
-- points in the sensor units of the page's built-in sets; the empty level is 0 %.
INSERT INTO SERBATOIO (Carburante, Liv_Min_Elettrico, Liv_Min_Percentuale, Liv_Max_Elettrico, Liv_Max_Percentuale, Liv_1, Liv_2, Liv_3, Liv_4, Liv_5, Tempo) VALUES
  (0, 50, 0, 980, 80, 8, 25, 43, 62, 85, 0),
  (1, 75, 0, 1040, 100, 20, 40, 60, 80, 100, 0),
  (2, 140, 0, 950, 100, 12, 30, 50, 68, 100, 0);

-- RPM and MAP limits by type number.
INSERT INTO LIMITI_GIRI (Tipo, Giri_1, Giri_2, Giri_3, Giri_4, Giri_5, Giri_6, Giri_7, Giri_8, Giri_9, Giri_10, Giri_11, Giri_12, Giri_13, Giri_14, Giri_15, Giri_16, Giri_17) VALUES
  (0, 500, 875, 1250, 1625, 2000, 2375, 2750, 3125, 3500, 3875, 4250, 4625, 5000, 5375, 5750, 6125, 6500),
  (1, 500, 900, 1300, 1700, 2100, 2500, 2900, 3300, 3700, 4100, 4500, 4900, 5300, 5700, 6100, 6500, 6900),
  (2, 500, 925, 1350, 1775, 2200, 2625, 3050, 3475, 3900, 4325, 4750, 5175, 5600, 6025, 6450, 6875, 7300);
INSERT INTO LIMITI_MAP (Tipo, MAP_1, MAP_2, MAP_3, MAP_4, MAP_5, MAP_6, MAP_7, MAP_8, MAP_9, MAP_10, MAP_11, MAP_12, MAP_13, MAP_14, MAP_15, MAP_16, MAP_17) VALUES
  (0, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800, 850, 900, 950, 1000),
  (1, 200, 275, 350, 425, 500, 575, 650, 725, 800, 875, 950, 1025, 1100, 1175, 1250, 1325, 1400),
  (2, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800);

-- Coil interfaces of the installation page, shown in ID order.
INSERT INTO BOBINE (ID, Descrizione_interfaccia, Valore, IN_4K7, IN_1K2, IN_470, UP_DOWN, TIPO_USCITA, OUT_5V, OUT_12V, OUT_OC) VALUES
  (1, 'Standard coil', 0, -1, 0, 0, 0, 0, 0, -1, 0),
  (2, 'Coil with 1k2 pull-up', 1, 0, -1, 0, 0, 0, 0, -1, 0),
  (3, 'Coil with 470 ohm load', 2, 0, 0, -1, 1, 1, -1, 0, 0),
  (4, 'Open collector output', 3, 0, 0, 0, 0, 2, 0, 0, -1);

-- Per fuel: the default of C2 (in the units of block CC) and the open-loop corrections in percent.
INSERT INTO C2_DEFAULT (Carburante, Valore, CorrOL_1, CorrOL_2, CorrOL_3, CorrOL_4, CorrOL_5, CorrOL_6, CorrOL_7, CorrOL_8, CorrOL_9, CorrOL_10, CorrOL_11, CorrOL_12, CorrOL_13, CorrOL_14, CorrOL_15, CorrOL_16) VALUES
  ('LPG', -0.5, 100, 99.5, 99, 98.5, 98, 97.5, 97, 96.5, 96, 95.5, 95, 94.5, 94, 93.5, 93, 92.5),
  ('CNG', -0.5, 101, 100.75, 100.5, 100.25, 100, 99.75, 99.5, 99.25, 99, 98.75, 98.5, 98.25, 98, 97.75, 97.5, 97.25);

-- Changeover-switch types.
INSERT INTO COMMUTATORI (NOME, Tipo_Commutatore) VALUES
  ('Two-button switch', 0),
  ('Single button with level LEDs', 1),
  ('Rotary switch', 2);

-- Injectors by fuel; Gaseus_Liquid is the injector group.
INSERT INTO INIETTORI_LPG (NOME, Gaseus_Liquid, AlphaInjG, QInjG, DTonVbat_m1, DTonVbat_q1, DTonVbat_m2, DTonVBat_q2, DTonVbat_s, DTonP1_m1, DTonP1_q1, DTonP1_m2, DTOnP1_q2, DTonP1_s, VMantInj, SUVbat_m1, SUVbat_q1, SpeedUpMax, DeltaP_Ref_SU, M_SpeedUpDeltaP, SpeedUpFreddo, NInjSUIncreased, DelayGasInjection, Phi) VALUES
  ('Rail Horizon 2 ohm', 0, 120, 350, -45, 950, -20, 6, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('Keihin type A', 0, 135, 370, -45, 1050, -20, 7, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('alpha jet', 0, 150, 390, -45, 1150, -20, 8, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('Liquid LPG injector', 1, 165, 410, -45, 1250, -20, 9, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('Liquid LPG injector HP', 1, 180, 430, -45, 1350, -20, 10, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1);
INSERT INTO INIETTORI_CNG (NOME, Gaseus_Liquid, AlphaInjG, QInjG, DTonVbat_m1, DTonVbat_q1, DTonVbat_m2, DTonVBat_q2, DTonVbat_s, DTonP1_m1, DTonP1_q1, DTonP1_m2, DTOnP1_q2, DTonP1_s, VMantInj, SUVbat_m1, SUVbat_q1, SpeedUpMax, DeltaP_Ref_SU, M_SpeedUpDeltaP, SpeedUpFreddo, NInjSUIncreased, DelayGasInjection, Phi) VALUES
  ('Rail Horizon CNG', 0, 195, 450, -45, 1450, -20, 11, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('Keihin CNG', 0, 210, 470, -45, 1550, -20, 12, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1),
  ('CNG high flow', 1, 225, 490, -45, 1650, -20, 13, 1150, 80, -120, 40, -60, 1800, 6500, -30, 420, 25, 1200, 15, 18, 3, 0, 1);
