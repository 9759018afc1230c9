-- Table NCARD: one row per issued card, found by the card's number. Runs on SQLite and PostgreSQL.
-- The program relies on no key: it counts a card's rows before it writes, and two rows per card stay possible.
-- Oracle (the name's width counted in characters, not bytes, so that 40 letters with diacritics fit a UTF-8 database):
-- CREATE TABLE NCARD (NCARD NUMBER(10), VELJA_OD DATE, VELJA_DO DATE, STEVILO_ZETONOV NUMBER(10), ID_PLOVILA NUMBER(10), ID_LASTNIKA NUMBER(10), IME_PRIIMEK VARCHAR2(40 CHAR));
CREATE TABLE IF NOT EXISTS NCARD (
    NCARD INTEGER,
    VELJA_OD DATE,
    VELJA_DO DATE,
    STEVILO_ZETONOV INTEGER,
    ID_PLOVILA INTEGER,
    ID_LASTNIKA INTEGER,
    IME_PRIIMEK VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS NCARD_NCARD ON NCARD (NCARD);
