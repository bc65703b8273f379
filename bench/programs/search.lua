-- Text building and searching: a text of 20000 numbered words is built by
-- appending one word at a time, then 400 words from its second half are
-- looked up in it; the sum of their (0-based) positions is printed.
local words = ""
for k = 0, 19999 do
    words = words .. "w" .. k .. ";"
end
local total = 0
local k = 10000
for _ = 1, 400 do
    total = total + string.find(words, "w" .. k .. ";", 1, true) - 1
    k = k + 25
end
print(total)
