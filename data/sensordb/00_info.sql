-- Version of the sample data set. Dates are stored as ISO text.
INSERT INTO INFORMAZIONI (Ver_Dati, Data_Agg) VALUES ('SAMPLE 1.00', '2026-01-12');
