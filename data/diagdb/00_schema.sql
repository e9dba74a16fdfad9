-- The diagnostic database: one row per fault code, one per additional
-- diagnostic parameter. Booleans are stored -1/0. The program only reads it.
CREATE TABLE CODICI_DIAGNOSTICA (
  PCODE VARCHAR(5) COLLATE NOCASE PRIMARY KEY,
  VerSW_Min VARCHAR(10),
  PrevistoMY07 BOOLEAN,
  PrevistoDJX BOOLEAN,
  Previsto BOOLEAN,
  PrevistoHLK BOOLEAN,
  Modificabile_INST BOOLEAN,
  Enabled_RVM BOOLEAN,
  Enabled_INST BOOLEAN,
  Buzzer BOOLEAN,
  Switch_Gasoline BOOLEAN,
  Spia_Check BOOLEAN,
  N1 DOUBLE, N1_Min DOUBLE, N1_Max DOUBLE,
  Q1 DOUBLE, Q1_Min DOUBLE, Q1_Max DOUBLE,
  N2 DOUBLE, N2_Min DOUBLE, N2_Max DOUBLE,
  Q2 DOUBLE, Q2_Min DOUBLE, Q2_Max DOUBLE,
  MinPhys DOUBLE, MinPhys_Min DOUBLE, MinPhys_Max DOUBLE,
  MaxPhys DOUBLE, MaxPhys_Min DOUBLE, MaxPhys_Max DOUBLE,
  MinConvmV DOUBLE,
  MaxConvmV DOUBLE,
  T_Sampling DOUBLE,
  P_Agg1 SMALLINT, P_Agg2 SMALLINT, P_Agg3 SMALLINT, P_Agg4 SMALLINT, P_Agg5 SMALLINT
);

CREATE TABLE PARAMETRI_AGGIUNTIVI (
  CODICE SMALLINT PRIMARY KEY,
  Used BOOLEAN,
  RVM_Enabled BOOLEAN,
  INST_Enabled BOOLEAN,
  Val_Default_LPG DOUBLE, LPG_Min DOUBLE, LPG_Max DOUBLE,
  Val_Default_CNG DOUBLE, CNG_Min DOUBLE, CNG_Max DOUBLE,
  Val_Default_LIQUID DOUBLE, LIQUID_Min DOUBLE, LIQUID_Max DOUBLE,
  Val_Default_DINJ DOUBLE, DINJ_Min DOUBLE, DINJ_Max DOUBLE
);
