-- Text building: 1,500,000 short texts, each joined from a constant, a
-- formatted number and another constant; their lengths are summed.
local length = 0
for i = 0, 1499999 do
    local t = "item " .. tostring(i) .. ";"
    length = length + #t
end
print(length)
