-- Sample pressure and temperature sensors. Made-up values, in the units of
-- the ECU's 16-bit whole-number fields they are loaded into: an amplification
-- is the gain times 1024, and a gas-temperature curve gives its points in mV
-- and its slopes and offsets in tenths.

-- P1/TGAS pairs: which ECU families and installations each fits.
INSERT INTO P1_TGAS (Codice_PTS, Descrizione, C31MY07, QKD, DJX, HLK, LPG_Aspirato, LPG_Turbo, CNG_Aspirato, CNG_Turbo, Liquid, SensP1, SensTGAS) VALUES
  (1, 'PTS-A 2.5 bar', -1, -1, -1, -1, -1, -1, -1, -1, 0, 'P1-A01', 'TG-A01'),
  (2, 'PTS-B 3.5 bar turbo', -1, -1, -1, -1, 0, -1, 0, -1, 0, 'P1-B02', 'TG-A01'),
  (3, 'PTS-C CNG 4 bar', -1, -1, -1, -1, 0, 0, -1, -1, 0, 'P1-C03', 'TG-C03'),
  (4, 'pts-d differential', -1, -1, -1, -1, -1, -1, -1, -1, 0, 'P1-D04', NULL),
  (5, 'PTS-E temperature only', -1, -1, -1, -1, -1, -1, -1, -1, 0, NULL, 'TG-E05'),
  (6, 'PTS-F liquid', 0, -1, 0, 0, -1, -1, 0, 0, -1, 'P1-A01', 'TG-C03');

-- The default pair of each ECU type.
INSERT INTO P1_TGAS_DEFAULT (Tipo, LPG_Aspirato, LPG_Turbo, CNG_Aspirato, CNG_Turbo) VALUES
  ('C31MY07', 1, 2, 3, 3),
  ('C31MY10', 1, 2, 3, 3),
  ('DJX', 1, 2, 3, 3),
  ('F&G', 1, 2, 3, 3),
  ('HLK', 1, 2, 3, 3),
  ('QKS', 1, 2, 3, 3),
  ('QKA', 1, 2, 3, 3),
  ('QKN', 1, 2, 3, 3),
  ('QKX', 1, 2, 3, 3);

-- Pressure elements of every ECU type but QKA, QKS, QKN and C31MY10.
INSERT INTO P1 (CodiceProdotto, NOME, OffsetC, Amplificazione, OffsetF, P1Saturazione, Differenziale, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES
  ('P1-A01', 'P1 absolute 2.5 bar', 512, 1280, 96, 2500, 0, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600),
  ('P1-B02', 'P1 absolute 3.5 bar', 480, 1792, 104, 3500, 0, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610),
  ('P1-C03', 'P1 absolute 4 bar', 455, 2048, 110, 4000, 0, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620),
  ('P1-D04', 'P1 differential 2 bar', 300, 1024, 64, 2000, -1, 413, 353, 473, 0, -50, 50, 3683, 3603, 3763, 2530, 2470, 2590, 250, 4750, 0, -20, 20, 2530, 2430, 2630);

-- Pressure elements of QKA, QKS, QKN and C31MY10.
INSERT INTO P1_TAP (CodiceProdotto, NOME, OffsetC, Amplificazione, OffsetF, P1Saturazione, Differenziale, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES
  ('P1-A01', 'P1 absolute 2.5 bar TAP', 520, 1331, 96, 2500, 0, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600),
  ('P1-B02', 'P1 absolute 3.5 bar TAP', 488, 1843, 104, 3500, 0, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610),
  ('P1-C03', 'P1 absolute 4 bar TAP', 463, 2099, 110, 4000, 0, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620),
  ('P1-D04', 'P1 differential 2 bar TAP', 308, 1075, 64, 2000, -1, 413, 353, 473, 0, -50, 50, 3683, 3603, 3763, 2530, 2470, 2590, 250, 4750, 0, -20, 20, 2530, 2430, 2630);

-- Gas-temperature elements. The shipped table also carries the diagnostic
-- calibration columns that the diagnostics read.
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N1 DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N1_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N1_Max DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN Q1_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN Q1_Max DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N2 DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N2_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN N2_Max DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN Q2_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN Q2_Max DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MinConvmV DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MaxConvmV DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MinFis DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MinFis_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MinFis_Max DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MaxFis DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MaxFis_Min DOUBLE;
ALTER TABLE TEMPERATURA_GAS ADD COLUMN MaxFis_Max DOUBLE;
INSERT INTO TEMPERATURA_GAS (CodiceProdotto, NOME, VT_1, VT_2, VT_3, VT_4, VT_5, VT_6, VT_7, VT_8, VT_9, VT_10, VT_11, VT_12, VT_13, VT_14, VT_15, VT_16, Slope_1, Slope_2, Slope_3, Slope_4, Slope_5, Slope_6, Slope_7, Slope_8, Slope_9, Slope_10, Slope_11, Slope_12, Slope_13, Slope_14, Slope_15, Slope_16, VOffset_1, VOffset_2, VOffset_3, VOffset_4, VOffset_5, VOffset_6, VOffset_7, VOffset_8, VOffset_9, VOffset_10, VOffset_11, VOffset_12, VOffset_13, VOffset_14, VOffset_15, VOffset_16, T1, T2, Min_Conv, Max_Conv, Min_Fis, Max_Fis, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES
  ('TG-A01', 'NTC 2k2 gas', 250, 530, 810, 1090, 1370, 1650, 1930, 2210, 2490, 2770, 3050, 3330, 3610, 3890, 4170, 4450, 380, 368, 356, 344, 332, 320, 308, 296, 284, 272, 260, 248, 236, 224, 212, 200, 1280, 1245, 1210, 1175, 1140, 1105, 1070, 1035, 1000, 965, 930, 895, 860, 825, 790, 755, -20, 120, 200, 4800, -40, 130, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600),
  ('TG-C03', 'NTC 4k7 gas', 250, 530, 810, 1090, 1370, 1650, 1930, 2210, 2490, 2770, 3050, 3330, 3610, 3890, 4170, 4450, 410, 398, 386, 374, 362, 350, 338, 326, 314, 302, 290, 278, 266, 254, 242, 230, 1310, 1275, 1240, 1205, 1170, 1135, 1100, 1065, 1030, 995, 960, 925, 890, 855, 820, 785, -20, 120, 200, 4800, -40, 130, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610),
  ('TG-E05', 'NTC 10k gas', 250, 530, 810, 1090, 1370, 1650, 1930, 2210, 2490, 2770, 3050, 3330, 3610, 3890, 4170, 4450, 440, 428, 416, 404, 392, 380, 368, 356, 344, 332, 320, 308, 296, 284, 272, 260, 1340, 1305, 1270, 1235, 1200, 1165, 1130, 1095, 1060, 1025, 990, 955, 920, 885, 850, 815, -20, 120, 200, 4800, -40, 130, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620);

-- MAP sensors; amplifier values 1, 1, 1 mark the ECU's own sensor.
INSERT INTO MAP (NOME, OffsetC, Amplificazione, OffsetF, LPG_Aspirato, LPG_Turbo, GNV_Aspirato, GNV_Turbo, Predefinito, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES
  ('MAP 1 bar internal', 1, 1, 1, -1, 0, -1, 0, -1, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600),
  ('MAP 2.5 bar internal', 1, 1, 1, 0, -1, 0, -1, -1, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610),
  ('MAP 1 bar external', 420, 1536, 88, -1, 0, -1, 0, 0, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620),
  ('MAP 2.5 bar external', 400, 2304, 92, 0, -1, 0, -1, 0, 413, 353, 473, 0, -50, 50, 3683, 3603, 3763, 2530, 2470, 2590, 250, 4750, 0, -20, 20, 2530, 2430, 2630),
  ('MAP 3 bar external', 390, 2560, 95, -1, -1, -1, -1, 0, 414, 354, 474, 0, -50, 50, 3684, 3604, 3764, 2540, 2480, 2600, 250, 4750, 0, -20, 20, 2540, 2440, 2640);

-- MAP sensors of QKA, QKS, QKN and C31MY10.
INSERT INTO MAP_TAP (NOME, OffsetC, Amplificazione, OffsetF, LPG_Aspirato, LPG_Turbo, GNV_Aspirato, GNV_Turbo, Predefinito, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES
  ('MAP 1 bar internal TAP', 1, 1, 1, -1, 0, -1, 0, -1, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600),
  ('MAP 2.5 bar internal TAP', 1, 1, 1, 0, -1, 0, -1, -1, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610),
  ('MAP 1 bar external TAP', 420, 1536, 88, -1, 0, -1, 0, 0, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620),
  ('MAP 2.5 bar external TAP', 400, 2304, 92, 0, -1, 0, -1, 0, 413, 353, 473, 0, -50, 50, 3683, 3603, 3763, 2530, 2470, 2590, 250, 4750, 0, -20, 20, 2530, 2430, 2630),
  ('MAP 3 bar external TAP', 390, 2560, 95, -1, -1, -1, -1, 0, 414, 354, 474, 0, -50, 50, 3684, 3604, 3764, 2540, 2480, 2600, 250, 4750, 0, -20, 20, 2540, 2440, 2640);

-- Water-temperature sensors. Only shipped files have this table.
CREATE TABLE TEMPERATURA_ACQUA (
  NOME VARCHAR(55) COLLATE NOCASE,
  TIPO_SENSORE SMALLINT,
  Tipoprodotto SMALLINT,
  OffsetC DOUBLE,
  Amplificazione DOUBLE,
  OffsetF DOUBLE,
  LPG_Aspirato BOOLEAN,
  LPG_Turbo BOOLEAN,
  GNV_Aspirato BOOLEAN,
  GNV_Turbo BOOLEAN,
  N1 DOUBLE,
  N1_Min DOUBLE,
  N1_Max DOUBLE,
  Q1 DOUBLE,
  Q1_Min DOUBLE,
  Q1_Max DOUBLE,
  N2 DOUBLE,
  N2_Min DOUBLE,
  N2_Max DOUBLE,
  Q2 DOUBLE,
  Q2_Min DOUBLE,
  Q2_Max DOUBLE,
  MinConvmV DOUBLE,
  MaxConvmV DOUBLE,
  MinFis DOUBLE,
  MinFis_Min DOUBLE,
  MinFis_Max DOUBLE,
  MaxFis DOUBLE,
  MaxFis_Min DOUBLE,
  MaxFis_Max DOUBLE,
  Slope_1 DOUBLE,
  Slope_2 DOUBLE,
  Slope_3 DOUBLE,
  Slope_4 DOUBLE,
  Slope_5 DOUBLE,
  Slope_6 DOUBLE,
  Slope_7 DOUBLE,
  Slope_8 DOUBLE,
  Slope_9 DOUBLE,
  Slope_10 DOUBLE,
  Slope_11 DOUBLE,
  Slope_12 DOUBLE,
  Slope_13 DOUBLE,
  Slope_14 DOUBLE,
  Slope_15 DOUBLE,
  Slope_16 DOUBLE,
  VOffset_1 DOUBLE,
  VOffset_2 DOUBLE,
  VOffset_3 DOUBLE,
  VOffset_4 DOUBLE,
  VOffset_5 DOUBLE,
  VOffset_6 DOUBLE,
  VOffset_7 DOUBLE,
  VOffset_8 DOUBLE,
  VOffset_9 DOUBLE,
  VOffset_10 DOUBLE,
  VOffset_11 DOUBLE,
  VOffset_12 DOUBLE,
  VOffset_13 DOUBLE,
  VOffset_14 DOUBLE,
  VOffset_15 DOUBLE,
  VOffset_16 DOUBLE,
  VT_1 DOUBLE,
  VT_2 DOUBLE,
  VT_3 DOUBLE,
  VT_4 DOUBLE,
  VT_5 DOUBLE,
  VT_6 DOUBLE,
  VT_7 DOUBLE,
  VT_8 DOUBLE,
  VT_9 DOUBLE,
  VT_10 DOUBLE,
  VT_11 DOUBLE,
  VT_12 DOUBLE,
  VT_13 DOUBLE,
  VT_14 DOUBLE,
  VT_15 DOUBLE,
  VT_16 DOUBLE
);
INSERT INTO TEMPERATURA_ACQUA (NOME, TIPO_SENSORE, Tipoprodotto, OffsetC, Amplificazione, OffsetF, LPG_Aspirato, LPG_Turbo, GNV_Aspirato, GNV_Turbo, N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min, MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max, Slope_1, Slope_2, Slope_3, Slope_4, Slope_5, Slope_6, Slope_7, Slope_8, Slope_9, Slope_10, Slope_11, Slope_12, Slope_13, Slope_14, Slope_15, Slope_16, VOffset_1, VOffset_2, VOffset_3, VOffset_4, VOffset_5, VOffset_6, VOffset_7, VOffset_8, VOffset_9, VOffset_10, VOffset_11, VOffset_12, VOffset_13, VOffset_14, VOffset_15, VOffset_16, VT_1, VT_2, VT_3, VT_4, VT_5, VT_6, VT_7, VT_8, VT_9, VT_10, VT_11, VT_12, VT_13, VT_14, VT_15, VT_16) VALUES
  ('Engine NTC 2k5', 0, 1, 1, 1, 1, -1, -1, -1, -1, 410, 350, 470, 0, -50, 50, 3680, 3600, 3760, 2500, 2440, 2560, 250, 4750, 0, -20, 20, 2500, 2400, 2600, -39, -37.8, -36.6, -35.4, -34.2, -33, -31.8, -30.6, -29.4, -28.2, -27, -25.8, -24.6, -23.4, -22.2, -21, 129, 125.5, 122, 118.5, 115, 111.5, 108, 104.5, 101, 97.5, 94, 90.5, 87, 83.5, 80, 76.5, 0.25, 0.53, 0.81, 1.09, 1.37, 1.65, 1.93, 2.21, 2.49, 2.77, 3.05, 3.33, 3.61, 3.89, 4.17, 4.45),
  ('Engine NTC 3k3', 1, 2, 1, 1, 1, -1, -1, 0, 0, 411, 351, 471, 0, -50, 50, 3681, 3601, 3761, 2510, 2450, 2570, 250, 4750, 0, -20, 20, 2510, 2410, 2610, -44, -42.8, -41.6, -40.4, -39.2, -38, -36.8, -35.6, -34.4, -33.2, -32, -30.8, -29.6, -28.4, -27.2, -26, 134, 130.5, 127, 123.5, 120, 116.5, 113, 109.5, 106, 102.5, 99, 95.5, 92, 88.5, 85, 81.5, 0.25, 0.53, 0.81, 1.09, 1.37, 1.65, 1.93, 2.21, 2.49, 2.77, 3.05, 3.33, 3.61, 3.89, 4.17, 4.45),
  ('Gas ECU sensor', 2, 3, 350, 1.5, 80, 0, 0, -1, -1, 412, 352, 472, 0, -50, 50, 3682, 3602, 3762, 2520, 2460, 2580, 250, 4750, 0, -20, 20, 2520, 2420, 2620, -49, -47.8, -46.6, -45.4, -44.2, -43, -41.8, -40.6, -39.4, -38.2, -37, -35.8, -34.6, -33.4, -32.2, -31, 139, 135.5, 132, 128.5, 125, 121.5, 118, 114.5, 111, 107.5, 104, 100.5, 97, 93.5, 90, 86.5, 0.25, 0.53, 0.81, 1.09, 1.37, 1.65, 1.93, 2.21, 2.49, 2.77, 3.05, 3.33, 3.61, 3.89, 4.17, 4.45);
