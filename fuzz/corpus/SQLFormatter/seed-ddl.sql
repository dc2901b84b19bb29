CREATE TABLE t (id integer primary key, name text default 'x''y'); insert into t values (1, $$a$$), (2, "q"); -- done
/* c */