-- Sample ECU types and guided set-up defaults. Made-up codes, one per ECU type;
-- the DJX and the QKN have the petrol-pressure sensor in their guided set-up;
-- the simulated ECU reports the same codes. Booleans are -1 (yes) and 0 (no).

-- The optional VSR flag, which only shipped files carry.
ALTER TABLE ECU ADD COLUMN VSR BOOLEAN;

INSERT INTO ECU (CodiceDE, N_Cilindri, Tipo, Descrizione, LockHard, LockSoft, Rpm, Lambda1, Lambda2,
                 DefLambda, PetrolPress, PWMPompa, EOBD, Debimetro, SparkAdv, VSR) VALUES
  ('41207001', 8, 'C31MY07', 'Sample C31 MY07',        0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41210001', 8, 'C31MY10', 'Sample C31 MY10',        0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41230001', 8, 'DJX',     'Sample DJX',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41240001', 8, 'F&G',     'Sample Fit&Go',          0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41250001', 8, 'HLK',     'Sample HLK',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41260001', 8, 'QKS',     'Sample QKS',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41270001', 8, 'QKA',     'Sample QKA',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41280001', 8, 'QKN',     'Sample QKN',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1),
  ('41290001', 8, 'QKX',     'Sample QKX',             0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1);

INSERT INTO AIDED_PROCEDURE (CodiceDE, Map, H2O, Rpm, Lambda1, Lambda2, PetrolPress, PWMPompa, EOBD, Debimetro) VALUES
  ('41207001', 1, 1, 1, 1, 0, 0, 0, 1, 0),
  ('41210001', 1, 1, 1, 1, 0, 0, 0, 1, 0),
  ('41230001', 1, 2, 1, 1, 0, 1, 0, 0, 0),
  ('41240001', 1, 1, 1, 1, 1, 0, 0, 1, 0),
  ('41250001', 2, 1, 2, 1, 0, 0, 1, 0, 0),
  ('41260001', 1, 1, 1, 1, 1, 0, 0, 1, 1),
  ('41270001', 1, 1, 1, 1, 1, 0, 0, 1, 1),
  ('41280001', 1, 1, 1, 1, 1, 1, 0, 1, 1),
  ('41290001', 1, 1, 1, 1, 0, 0, 0, 1, 0);
